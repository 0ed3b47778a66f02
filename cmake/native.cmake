# Native Linux build of the OS-free core: sanitized unit tests, fuzz targets, benchmarks.
find_package(GTest REQUIRED)
include(GoogleTest)

set(OV_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(ov_core_library name)
  add_library(${name} STATIC ${OV_CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
endfunction()

# Sanitized core for tests and fuzzers.
ov_core_library(ovcore_san)
target_compile_options(ovcore_san PUBLIC ${OV_SAN_FLAGS} -g -O1)
target_link_options(ovcore_san PUBLIC ${OV_SAN_FLAGS})

# Coverage-instrumented core for libFuzzer.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  ov_core_library(ovcore_fuzz)
  target_compile_options(ovcore_fuzz PUBLIC ${OV_SAN_FLAGS} -fsanitize=fuzzer-no-link -g -O1)
  target_link_options(ovcore_fuzz PUBLIC ${OV_SAN_FLAGS})
endif()

# Optimised core for benchmarks.
ov_core_library(ovcore)
target_compile_options(ovcore PRIVATE -O2)
add_library(ovfront STATIC ${OV_FRONTEND_CORE_SOURCES})
target_include_directories(ovfront PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(ovfront PRIVATE ${OV_WARNINGS} -O2)

file(GLOB_RECURSE OV_NATIVE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
list(FILTER OV_NATIVE_TESTS EXCLUDE REGEX "_win32_test\\.cpp$")
add_library(ovfront_san STATIC ${OV_FRONTEND_CORE_SOURCES})
target_include_directories(ovfront_san PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(ovfront_san PRIVATE ${OV_WARNINGS})
target_compile_options(ovfront_san PUBLIC ${OV_SAN_FLAGS} -g -O1)
target_link_options(ovfront_san PUBLIC ${OV_SAN_FLAGS})
add_executable(ov_core_tests ${OV_NATIVE_TESTS})
target_link_libraries(ov_core_tests PRIVATE ovcore_san ovfront_san GTest::gtest GTest::gtest_main)
target_include_directories(ov_core_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(ov_core_tests PRIVATE ${OV_WARNINGS})
gtest_discover_tests(ov_core_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)

# Fuzz targets: each tests/fuzz/NAME_fuzz.cpp defines LLVMFuzzerTestOneInput.
# A replay build (plain main over the corpus folder) always exists and runs as
# a test; the libFuzzer build exists when the compiler is clang.
file(GLOB OV_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(src ${OV_FUZZERS})
  get_filename_component(fname ${src} NAME_WE)
  add_executable(${fname}_replay ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  target_link_libraries(${fname}_replay PRIVATE ovcore_san)
  target_include_directories(${fname}_replay PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  string(REGEX REPLACE "_fuzz$" "" corpus ${fname})
  add_test(NAME fuzz_replay.${corpus}
           COMMAND ${fname}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus})
  set_tests_properties(fuzz_replay.${corpus} PROPERTIES LABELS native)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${fname} ${src})
    target_link_libraries(${fname} PRIVATE ovcore_fuzz)
    target_compile_options(${fname} PRIVATE -fsanitize=fuzzer)
    target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${fname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  endif()
endforeach()

# The decoders with the 32-bit build's bit look-ahead, tested natively: the
# decoder tests and the decoder fuzz corpora again (names start "narrow.").
ov_core_library(ovcore_narrow)
target_compile_definitions(ovcore_narrow PUBLIC OV_BIT_WORD32=1)
target_compile_options(ovcore_narrow PUBLIC ${OV_SAN_FLAGS} -g -O1)
target_link_options(ovcore_narrow PUBLIC ${OV_SAN_FLAGS})
set(OV_NARROW_TESTS crc16 decoder huffman_table larc_decoder lh1 static_huffman)
list(TRANSFORM OV_NARROW_TESTS PREPEND ${CMAKE_SOURCE_DIR}/tests/engine/codec/)
list(TRANSFORM OV_NARROW_TESTS APPEND _test.cpp)
add_executable(ov_codec_narrow_tests ${OV_NARROW_TESTS})
target_link_libraries(ov_codec_narrow_tests PRIVATE ovcore_narrow GTest::gtest GTest::gtest_main)
target_include_directories(ov_codec_narrow_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(ov_codec_narrow_tests PRIVATE ${OV_WARNINGS})
gtest_discover_tests(ov_codec_narrow_tests TEST_PREFIX narrow. DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)
foreach(corpus static_huffman lh1 larc)
  add_executable(${corpus}_fuzz_narrow_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/${corpus}_fuzz.cpp
                 ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  target_link_libraries(${corpus}_fuzz_narrow_replay PRIVATE ovcore_narrow)
  target_include_directories(${corpus}_fuzz_narrow_replay PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME narrow.fuzz_replay.${corpus}
           COMMAND ${corpus}_fuzz_narrow_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus})
  set_tests_properties(narrow.fuzz_replay.${corpus} PROPERTIES LABELS native)
endforeach()

# Benchmarks (Google Benchmark), optimised, never run as tests.
find_package(benchmark QUIET)
file(GLOB OV_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
if(benchmark_FOUND)
  foreach(src ${OV_BENCHES})
    get_filename_component(bname ${src} NAME_WE)
    add_executable(${bname} ${src})
    target_link_libraries(${bname} PRIVATE ovcore ovfront benchmark::benchmark)
    target_compile_options(${bname} PRIVATE -O2)
  endforeach()
endif()

# Orvel's OS-free window rules (command table, menu states, layout, columns, title) in the native tests.
set(OV_FRONTEND_WINDOW_CORE_SOURCES ${CMAKE_SOURCE_DIR}/frontend/shell/settings_table.cpp ${OV_FRONTEND_WINDOW_RULE_SOURCES})
target_sources(ov_core_tests PRIVATE ${OV_FRONTEND_WINDOW_CORE_SOURCES})

# Orvel's OS-free command-line builder and result rules with what they read
# (driver table, settings table), tested natively.
set(OV_FRONTEND_OPS_NATIVE_SOURCES
    ${CMAKE_SOURCE_DIR}/frontend/drivers/driver_table.cpp
    ${CMAKE_SOURCE_DIR}/frontend/shell/settings_table.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/command_line.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/operation_snapshot.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/result_text.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/extract_paths.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/add_names.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/ish_command.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/format_settings.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/member_text.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/member_launch.cpp
    ${CMAKE_SOURCE_DIR}/frontend/ops/work_directory.cpp
    ${CMAKE_SOURCE_DIR}/frontend/shell/log_dialog_layout.cpp
    ${CMAKE_SOURCE_DIR}/tests/frontend/ops/settings_native.cpp)
target_sources(ov_core_tests PRIVATE ${OV_FRONTEND_OPS_NATIVE_SOURCES})

# Structure guard: no include reaches up the engine's folder layers.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME structure.layers COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/layer-check ${CMAKE_SOURCE_DIR})
set_tests_properties(structure.layers PROPERTIES LABELS native)
