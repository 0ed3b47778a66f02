# 32-bit Windows build: ovlzh32.dll, orvel.exe and the Win32 tests run under Wine.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
set(OV_STATIC_LINK -static -static-libgcc -static-libstdc++)

# The engine library.
add_library(ovlzh32 SHARED ${OV_CORE_SOURCES} ${OV_ENGINE_WIN32_SOURCES}
            ${CMAKE_SOURCE_DIR}/engine/ovlzh32.def ${CMAKE_SOURCE_DIR}/resources/ovlzh32.rc)
set_target_properties(ovlzh32 PROPERTIES PREFIX "" OUTPUT_NAME ovlzh32)
target_include_directories(ovlzh32 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(ovlzh32 PRIVATE ${OV_WARNINGS} -O2)
target_link_options(ovlzh32 PRIVATE ${OV_STATIC_LINK})
target_link_libraries(ovlzh32 PRIVATE user32 gdi32 comctl32 advapi32 shell32)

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
target_compile_options(ov_win32_tests PRIVATE ${OV_WARNINGS} -Wno-cast-function-type)
target_link_options(ov_win32_tests PRIVATE ${OV_STATIC_LINK})
target_link_libraries(ov_win32_tests PRIVATE gtest user32 gdi32 advapi32 shell32)
add_dependencies(ov_win32_tests ovlzh32 orvel)
gtest_discover_tests(ov_win32_tests DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                     PROPERTIES LABELS win32 TIMEOUT 120)

# White-box Win32 tests of engine internals (file layer, settings) link the
# engine's sources directly.
add_library(ovengine_whitebox STATIC ${OV_CORE_SOURCES} ${OV_ENGINE_WIN32_SOURCES})
target_include_directories(ovengine_whitebox PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(ovengine_whitebox PRIVATE ${OV_WARNINGS} -O1)
target_link_libraries(ovengine_whitebox PUBLIC user32 gdi32 comctl32 advapi32 shell32)
target_link_libraries(ov_win32_tests PRIVATE ovengine_whitebox)
target_compile_definitions(ov_win32_tests PRIVATE OV_ENGINE_LINKED=1)
# The pattern matcher's table runs under Wine too, with the system's upper-casing.
target_sources(ov_win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/format/patterns_test.cpp)
