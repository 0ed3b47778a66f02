# 32-bit Windows build: ovlzh32.dll, orvel.exe and the Win32 tests run under Wine.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
set(OV_STATIC_LINK -static -static-libgcc -static-libstdc++)

# The engine library. Its objects are built once; the file layer's fault hook
# is the one source built twice: inert in the released library, working in
# the test copy bin/faulthook/ovlzh32.dll that the data-safety tests load.
set(OV_FAULT_HOOK_SOURCE ${CMAKE_SOURCE_DIR}/engine/ops/fault_hook_win32.cpp)
set(OV_ENGINE_DLL_SOURCES ${OV_CORE_SOURCES} ${OV_ENGINE_WIN32_SOURCES})
list(REMOVE_ITEM OV_ENGINE_DLL_SOURCES ${OV_FAULT_HOOK_SOURCE})
add_library(ovlzh32_objects OBJECT ${OV_ENGINE_DLL_SOURCES})
target_include_directories(ovlzh32_objects PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(ovlzh32_objects PRIVATE ${OV_WARNINGS} -O2)
function(ov_engine_dll target)
  add_library(${target} SHARED $<TARGET_OBJECTS:ovlzh32_objects> ${OV_FAULT_HOOK_SOURCE}
              ${CMAKE_SOURCE_DIR}/engine/ovlzh32.def ${CMAKE_SOURCE_DIR}/resources/ovlzh32.rc)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ovlzh32)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${OV_WARNINGS} -O2)
  target_link_options(${target} PRIVATE ${OV_STATIC_LINK})
  target_link_libraries(${target} PRIVATE user32 gdi32 comctl32 advapi32 shell32)
endfunction()
ov_engine_dll(ovlzh32)
ov_engine_dll(ovlzh32_faulthook)
target_compile_definitions(ovlzh32_faulthook PRIVATE OV_FAULT_HOOK=1)
set_target_properties(ovlzh32_faulthook PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/faulthook
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/faulthook-lib)

# The windowed program.
file(GLOB_RECURSE OV_FRONTEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/*.cpp)
add_executable(orvel WIN32 ${OV_FRONTEND_SOURCES} ${CMAKE_SOURCE_DIR}/resources/orvel.rc)
target_include_directories(orvel PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(orvel PRIVATE ${OV_WARNINGS} -O2)
target_link_options(orvel PRIVATE ${OV_STATIC_LINK} -municode)
target_link_libraries(orvel PRIVATE user32 gdi32 comctl32 comdlg32 advapi32 shell32 ole32 version)

# GoogleTest cross-built from the system's sources.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Win32 tests: black-box through LoadLibrary, run by CTest through scripts/wine-run.
file(GLOB_RECURSE OV_WIN32_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_win32_test.cpp)
file(GLOB OV_WIN32_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*_win32.cpp)
add_executable(ov_win32_tests ${OV_WIN32_TESTS} ${OV_WIN32_SUPPORT})
target_include_directories(ov_win32_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
# GCC 12 reports false -Wrestrict overlaps inside std::basic_string at -O2.
target_compile_options(ov_win32_tests PRIVATE ${OV_WARNINGS} -Wno-cast-function-type -Wno-restrict)
target_link_options(ov_win32_tests PRIVATE ${OV_STATIC_LINK})
target_link_libraries(ov_win32_tests PRIVATE gtest user32 gdi32 advapi32 shell32)
add_dependencies(ov_win32_tests ovlzh32 ovlzh32_faulthook orvel)
gtest_discover_tests(ov_win32_tests DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                     TEST_FILTER "-PackInterop.*:OrvelRun.*:WallpaperTest.*:*Japanese*:Workflow.CreateListExtractDeleteRenameTestSave:ArchiveWindow.EndToEndFromTheWindowWithTheOwnLibrary:ViewEditWindow.ViewEditAndProgramChoiceOnTheListedArchive:Output/SmallVolume.*"
                     PROPERTIES LABELS win32 TIMEOUT 120)
# Tests named for Japanese texts run in the prefix whose dialog font has
# Japanese glyphs (scripts/wine-run picks it), so that their pictures show
# them while every other picture keeps the default font.
gtest_discover_tests(ov_win32_tests DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                     TEST_FILTER "*Japanese*"
                     PROPERTIES LABELS win32_japanese TIMEOUT 120 ENVIRONMENT OV_WINE_JA_FONT=1)

# A full disk on a real small volume, mounted for the run by the script.
add_test(NAME small_volume COMMAND bash ${CMAKE_SOURCE_DIR}/tests/engine/ops/small_volume.sh
         $<TARGET_FILE:ov_win32_tests> WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(small_volume PROPERTIES LABELS win32 TIMEOUT 300 SKIP_RETURN_CODE 77)

# The desktop wallpaper is one for the whole Wine session: its tests run one
# after another in one process, so that none sets it while another reads it.
add_test(NAME wallpaper COMMAND ov_win32_tests --gtest_filter=WallpaperTest.*
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(wallpaper PROPERTIES LABELS win32 TIMEOUT 300)
# Runs of orvel.exe that look for a running copy or use the stored settings
# of the prefix: alone, so no other test's program is found or disturbed.
add_test(NAME orvel.run COMMAND ov_win32_tests --gtest_filter=OrvelRun.*
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(orvel.run PROPERTIES LABELS win32 TIMEOUT 300 RUN_SERIAL TRUE FIXTURES_SETUP ov_direct
                     ENVIRONMENT "OV_TEST_WATCHDOG=280;OV_WINE_TIMEOUT=290;OV_DIRECT_DIR=${CMAKE_BINARY_DIR}/direct")
# The archive the command line's adding run made, read back by lhasa.
add_test(NAME direct.check
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/frontend/ops/check_workflow.sh ${CMAKE_BINARY_DIR}/direct)
set_tests_properties(direct.check PROPERTIES LABELS interop TIMEOUT 60 FIXTURES_REQUIRED ov_direct
                     SKIP_RETURN_CODE 77)

# Archives written through the DLL and read back by the independent LZH
# readers: the producer suite fills build/.../interop, the check runs after it.
add_test(NAME interop.write COMMAND ov_win32_tests --gtest_filter=PackInterop.*
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(interop.write PROPERTIES LABELS win32 TIMEOUT 300 FIXTURES_SETUP ov_interop
                     ENVIRONMENT "OV_INTEROP_DIR=${CMAKE_BINARY_DIR}/interop;OV_TEST_WATCHDOG=280;OV_WINE_TIMEOUT=290")
add_test(NAME interop.check
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/interop/check_archives.sh ${CMAKE_BINARY_DIR}/interop)
set_tests_properties(interop.check PROPERTIES LABELS interop TIMEOUT 300 FIXTURES_REQUIRED ov_interop
                     SKIP_RETURN_CODE 77)
# A test that keeps an archive in build/.../<name> (the folder named by its
# environment variable) and lhasa reading it back afterwards.
function(ov_lhasa_checked_test name filter variable)
  add_test(NAME ${name}.write COMMAND ov_win32_tests --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name}.write PROPERTIES LABELS win32 TIMEOUT 120 FIXTURES_SETUP ov_${name}
                       ENVIRONMENT "${variable}=${CMAKE_BINARY_DIR}/${name}")
  add_test(NAME ${name}.check
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/frontend/ops/check_workflow.sh ${CMAKE_BINARY_DIR}/${name})
  set_tests_properties(${name}.check PROPERTIES LABELS interop TIMEOUT 60 FIXTURES_REQUIRED ov_${name}
                       SKIP_RETURN_CODE 77)
endfunction()
# The workflow test's saved archive; the archive an edited member was written back into.
ov_lhasa_checked_test(workflow Workflow.CreateListExtractDeleteRenameTestSave OV_WORKFLOW_DIR)
# The same run driven through the main window.
ov_lhasa_checked_test(workflow_window ArchiveWindow.EndToEndFromTheWindowWithTheOwnLibrary OV_WORKFLOW_DIR)
ov_lhasa_checked_test(edit ViewEditWindow.ViewEditAndProgramChoiceOnTheListedArchive OV_EDIT_DIR)
# The same for a member above 4 GiB: long and 13 GB of disk, so only with
# -DOV_SLOW_TESTS=ON, then `ctest -L slow`.
option(OV_SLOW_TESTS "register the slow interoperability tests" OFF)
if(OV_SLOW_TESTS)
  add_test(NAME interop_slow.write
           COMMAND ov_win32_tests --gtest_also_run_disabled_tests --gtest_filter=PackInterop.DISABLED_*
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(interop_slow.write PROPERTIES LABELS slow TIMEOUT 7200 FIXTURES_SETUP ov_interop_slow
                       ENVIRONMENT "OV_INTEROP_DIR=${CMAKE_BINARY_DIR}/interop-slow;OV_TEST_WATCHDOG=7000;OV_WINE_TIMEOUT=7100")
  add_test(NAME interop_slow.check
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/interop/check_archives.sh ${CMAKE_BINARY_DIR}/interop-slow)
  set_tests_properties(interop_slow.check PROPERTIES LABELS slow TIMEOUT 7200 FIXTURES_REQUIRED ov_interop_slow
                       SKIP_RETURN_CODE 77)
endif()

# White-box Win32 tests of engine internals (file layer, settings) link the
# engine's sources directly.
add_library(ovengine_whitebox STATIC ${OV_CORE_SOURCES} ${OV_ENGINE_WIN32_SOURCES})
target_include_directories(ovengine_whitebox PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(ovengine_whitebox PRIVATE ${OV_WARNINGS} -O1)
target_link_libraries(ovengine_whitebox PUBLIC user32 gdi32 comctl32 advapi32 shell32)
target_compile_definitions(ovengine_whitebox PRIVATE OV_FAULT_HOOK=1)
target_link_libraries(ov_win32_tests PRIVATE ovengine_whitebox)
target_compile_definitions(ov_win32_tests PRIVATE OV_ENGINE_LINKED=1)
# The pattern matcher's table runs under Wine too, with the system's upper-casing.
target_sources(ov_win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/format/patterns_test.cpp)

# ---- Orvel's driver layer in the Win32 tests, and fake archiver libraries ----
# The settings, driver table, driver choice and library binding of Orvel are
# also compiled into the test program so that tests call them directly.
file(GLOB OV_FRONTEND_DRIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/drivers/*.cpp)
target_sources(ov_win32_tests PRIVATE ${OV_FRONTEND_DRIVER_SOURCES}
               ${CMAKE_SOURCE_DIR}/frontend/shell/settings.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/settings_table.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/recent_lists.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/window_placement.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/associations.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/version_dialog.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/picture_plugin.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/wallpaper.cpp)
target_link_libraries(ov_win32_tests PRIVATE version ole32 comctl32 comdlg32)
# The member list, the list and main windows, texts and dialogs run in the
# test process too (everything of the program but its entry point).
file(GLOB OV_FRONTEND_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/window/*.cpp)
target_sources(ov_win32_tests PRIVATE ${OV_FRONTEND_WINDOW_SOURCES} ${OV_FRONTEND_CORE_SOURCES}
               ${CMAKE_SOURCE_DIR}/frontend/shell/dialog_templates_win32.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/test_dialogs.rc)

# Test fixtures only, never shipped: stand-ins for the outside archiver
# libraries, one source built under several names into
# bin/fakes/<scenario>/<file>, each scenario a folder a test puts on the
# library search path. Versions can be overridden at run time through
# OV_FAKE_<tag>_VERSION / _SUBVERSION.
function(ov_fake_archiver_dll scenario file prefix tag)
  string(MAKE_C_IDENTIFIER "fake_${scenario}_${file}" target)
  string(REGEX REPLACE "\\.dll$" "" base ${file})
  add_library(${target} SHARED ${CMAKE_SOURCE_DIR}/tests/frontend/drivers/fakes/fake_archiver.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fakes/${scenario}
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fakes-lib/${scenario})
  target_compile_definitions(${target} PRIVATE FAKE_PREFIX=${prefix} FAKE_TAG="${tag}" ${ARGN})
  target_compile_options(${target} PRIVATE ${OV_WARNINGS} -Wno-unused-function)
  target_link_options(${target} PRIVATE ${OV_STATIC_LINK} -Wl,--kill-at)
  add_dependencies(ov_win32_tests ${target})
endfunction()

set(OV_FAKE_LZH FAKE_MAGIC="-lh" FAKE_MAGIC_OFFSET=2 FAKE_UNICODE_MODE)
# unlha32.dll alone (version 2.65 unless overridden).
ov_fake_archiver_dll(lzh unlha32.dll Unlha UNLHA32 FAKE_VERSION=265 ${OV_FAKE_LZH})
# unlha32.dll without GetVersion; one whose start fails; one without the wide set.
ov_fake_archiver_dll(noversion unlha32.dll Unlha UNLHA32 FAKE_NO_GETVERSION ${OV_FAKE_LZH})
ov_fake_archiver_dll(loadfail unlha32.dll Unlha UNLHA32 FAKE_FAIL_LOAD ${OV_FAKE_LZH})
ov_fake_archiver_dll(narrow unlha32.dll Unlha UNLHA32 FAKE_VERSION=265 FAKE_NARROW_ONLY ${OV_FAKE_LZH})
# Several formats side by side.
ov_fake_archiver_dll(mixed unlha32.dll Unlha UNLHA32 FAKE_VERSION=265 ${OV_FAKE_LZH})
ov_fake_archiver_dll(mixed unzip32.dll UnZip UNZIP32 FAKE_VERSION=542 FAKE_MAGIC="PK" FAKE_NARROW_ONLY
                     FAKE_NO_OPTIONAL)
ov_fake_archiver_dll(mixed 7-zip32.dll SevenZip SEVENZIP32 FAKE_VERSION=457 FAKE_SUBVERSION=3 FAKE_SEVENZIP)
ov_fake_archiver_dll(mixed tar32.dll Tar TAR32 FAKE_VERSION=230 FAKE_MAGIC="TARF" FAKE_TAR FAKE_NARROW_ONLY)
ov_fake_archiver_dll(mixed cab32.dll Cab CAB32 FAKE_VERSION=98 FAKE_MAGIC="MSCF" FAKE_NARROW_ONLY)
# unzip32.dll with OVZIP32 as its writer.
ov_fake_archiver_dll(zipwriter unzip32.dll UnZip UNZIP32 FAKE_VERSION=542 FAKE_MAGIC="PK" FAKE_NARROW_ONLY)
ov_fake_archiver_dll(zipwriter ovzip32.dll Unzip OVZIP32 FAKE_VERSION=120 FAKE_MAGIC="PK" FAKE_NARROW_ONLY
                     FAKE_ZIP_WRITER)
# The ISH library with its file list.
ov_fake_archiver_dll(ish ish32.dll Ish ISH32 FAKE_VERSION=50 FAKE_MAGIC="ISH" FAKE_NARROW_ONLY FAKE_ISH)
# unarj32j.dll before 0.64: a print command without memory extraction.
ov_fake_archiver_dll(arj unarj32j.dll Unarj UNARJ32J FAKE_VERSION=60 FAKE_MAGIC="ARJ" FAKE_NARROW_ONLY)
# ---- end of Orvel's driver layer block ----

# Test fixtures for the picture plug-in and the wallpaper command, never
# shipped: a plug-in that draws a known pattern and logs its calls (kept out
# of bin/ so that no other run of orvel.exe finds it), and a program that
# records that it was started.
add_library(test_picture_plugin SHARED ${CMAKE_SOURCE_DIR}/tests/frontend/shell/fakes/test_picture_plugin.cpp)
set_target_properties(test_picture_plugin PROPERTIES PREFIX "" OUTPUT_NAME OvBmpTest
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plugins
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fakes-lib/plugins)
target_compile_options(test_picture_plugin PRIVATE ${OV_WARNINGS})
target_link_options(test_picture_plugin PRIVATE ${OV_STATIC_LINK} -Wl,--kill-at)
target_link_libraries(test_picture_plugin PRIVATE user32 gdi32)
add_dependencies(ov_win32_tests test_picture_plugin)
add_executable(record_start ${CMAKE_SOURCE_DIR}/tests/frontend/shell/fakes/record_start.cpp)
set_target_properties(record_start PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plugins)
target_compile_options(record_start PRIVATE ${OV_WARNINGS})
target_link_options(record_start PRIVATE ${OV_STATIC_LINK} -municode)
add_dependencies(ov_win32_tests record_start)

# Orvel's archive operations and result dialog in the Win32 tests, with the
# dialog's templates.
file(GLOB OV_FRONTEND_OPS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/ops/*.cpp)
target_sources(ov_win32_tests PRIVATE ${OV_FRONTEND_OPS_SOURCES}
               ${CMAKE_SOURCE_DIR}/frontend/shell/log_dialog_layout.cpp
               ${CMAKE_SOURCE_DIR}/frontend/shell/log_dialog_win32.cpp)

# Listing benchmark of the query interface: run under Wine by
# bench/listing_compare.sh, never as a test.
add_executable(listing_bench_win32 ${CMAKE_SOURCE_DIR}/bench/listing_bench_win32.cpp)
target_compile_options(listing_bench_win32 PRIVATE ${OV_WARNINGS} -O2)
target_link_options(listing_bench_win32 PRIVATE ${OV_STATIC_LINK})
target_link_libraries(listing_bench_win32 PRIVATE ovengine_whitebox)
add_dependencies(listing_bench_win32 ovlzh32)

# Peak memory and speed of adding one large file through the DLL: run by hand
# under Wine, never as a test.
add_executable(add_memory_bench_win32 ${CMAKE_SOURCE_DIR}/bench/add_memory_bench_win32.cpp)
target_compile_options(add_memory_bench_win32 PRIVATE ${OV_WARNINGS} -O2)
target_link_options(add_memory_bench_win32 PRIVATE ${OV_STATIC_LINK} -municode)
add_dependencies(add_memory_bench_win32 ovlzh32)

# Codec speed through the command export: run under Wine by
# bench/codec_compare.sh, never as a test.
add_executable(codec_bench_win32 ${CMAKE_SOURCE_DIR}/bench/codec_bench_win32.cpp)
target_compile_options(codec_bench_win32 PRIVATE ${OV_WARNINGS} -O2)
target_link_options(codec_bench_win32 PRIVATE ${OV_STATIC_LINK} -municode)
add_dependencies(codec_bench_win32 ovlzh32)

# Resource scripts included by the main ones are not scanned for changes.
file(GLOB OV_ENGINE_RC_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/ovlzh32_*.rc ${CMAKE_SOURCE_DIR}/resources/*.cur)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/ovlzh32.rc PROPERTIES OBJECT_DEPENDS "${OV_ENGINE_RC_PARTS}")
file(GLOB OV_ORVEL_RC_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/orvel_*.rc ${CMAKE_SOURCE_DIR}/resources/orvel*.bmp
     ${CMAKE_SOURCE_DIR}/resources/orvel*.cur ${CMAKE_SOURCE_DIR}/resources/orvel.ico)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/orvel.rc PROPERTIES OBJECT_DEPENDS "${OV_ORVEL_RC_PARTS}")
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/test_dialogs.rc PROPERTIES OBJECT_DEPENDS "${OV_ORVEL_RC_PARTS}")

# ---- Orvel's window layer without the member list: for the paint benchmark ----
set(OV_FRONTEND_WINDOW_TEST_SOURCES
    ${OV_FRONTEND_WINDOW_RULE_SOURCES}
    ${CMAKE_SOURCE_DIR}/frontend/window/drop_source_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/recent_menu_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/list_window_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/toolbar_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/toolbar_tips_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/menu_update_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/status_bar_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/status_view_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/main_layout_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/progress_bar_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/own_toolbar_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/toolbar_images_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/own_header_win32.cpp
    ${CMAKE_SOURCE_DIR}/frontend/window/select_all_strip_win32.cpp)

# Paint speed of the list window with a full page: run under Wine by hand, never as a test.
add_executable(list_paint_bench_win32 ${CMAKE_SOURCE_DIR}/bench/list_paint_bench_win32.cpp ${OV_FRONTEND_WINDOW_TEST_SOURCES})
target_include_directories(list_paint_bench_win32 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(list_paint_bench_win32 PRIVATE ${OV_WARNINGS} -O2)
target_link_options(list_paint_bench_win32 PRIVATE ${OV_STATIC_LINK})
target_link_libraries(list_paint_bench_win32 PRIVATE user32 gdi32 comctl32 ole32 shell32)

# A stand-in text editor for the tests of edited members, never shipped.
add_executable(test_editor ${CMAKE_SOURCE_DIR}/tests/frontend/ops/fakes/test_editor.cpp)
set_target_properties(test_editor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fakes)
target_compile_options(test_editor PRIVATE ${OV_WARNINGS})
target_link_options(test_editor PRIVATE ${OV_STATIC_LINK} -municode)
add_dependencies(ov_win32_tests test_editor)

# Member list speed (start to first page, sort by every key): run under Wine
# by bench/member_list_bench.sh, never as a test.
add_executable(member_list_bench_win32 ${CMAKE_SOURCE_DIR}/bench/member_list_bench_win32.cpp
               ${CMAKE_SOURCE_DIR}/frontend/window/member_line.cpp ${CMAKE_SOURCE_DIR}/frontend/window/locale_text_win32.cpp)
target_include_directories(member_list_bench_win32 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(member_list_bench_win32 PRIVATE ${OV_WARNINGS} -O2)
target_link_options(member_list_bench_win32 PRIVATE ${OV_STATIC_LINK})
add_dependencies(member_list_bench_win32 orvel ovlzh32)
