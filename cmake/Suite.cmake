# Build settings and small helpers shared by every folder.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)
# GCC 12 at -O3 reports std::string copies inside libstdc++ as overlapping memcpy (its bug
# 105329), and vector inserts after a resize as writes out of bounds: warnings about the library's
# inlined code, not ours. The optimised build drops the first and keeps the others as warnings;
# the sanitizer build (-O1), which CI runs, never raises them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-error=stringop-overflow -Wno-error=array-bounds)
endif()
if(WERROR)
  add_compile_options(-Werror)
endif()

if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(FUZZ)
  # Instrument every library for coverage, so the fuzzers are guided through the code they reach.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
endif()

# Adds every listed folder (a path from the top of the tree) that has a CMakeLists.txt; folders
# without code yet are skipped.
function(suite_add_folders)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
    endif()
  endforeach()
endfunction()

# suite_test(NAME <name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# One GoogleTest executable; each test case becomes a CTest test. Label "threaded" marks the
# tests that `make tsan` runs under ThreadSanitizer.
function(suite_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${T_LABELS}")
endfunction()

# suite_computer_tests(NAME <name> LIBS <libs...> [WITH_DRIVER])
# The folder's tests/*_test.cpp as one executable that runs against a simulated computer in its
# own process (tests/simhost/in_process_computer.h): linked with the daemon (and the packet
# driver with WITH_DRIVER), labelled threaded. Nothing when the folder has no tests yet or the
# daemon is not part of this build.
function(suite_computer_tests)
  cmake_parse_arguments(C "WITH_DRIVER" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  set(libs ${C_LIBS} simhost_daemon)
  if(C_WITH_DRIVER)
    if(NOT TARGET driver_ferrox5)
      return()
    endif()
    set(libs ${C_LIBS} driver_ferrox5 simhost_daemon)
  endif()
  if(NOT sources OR NOT TARGET simhost_daemon)
    return()
  endif()
  suite_test(NAME ${C_NAME} SOURCES ${sources} LIBS ${libs} LABELS threaded)
  target_include_directories(${C_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/simhost)
endfunction()

# suite_benchmark(NAME <name> SOURCES <files...> LIBS <libs...>): built only when Google
# Benchmark is found; `make bench` runs every bench_* binary.
function(suite_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# suite_fuzzer(NAME <name> SOURCES <files...> LIBS <libs...>): libFuzzer targets, FUZZ builds only.
function(suite_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
endfunction()
