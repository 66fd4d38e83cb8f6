# Helpers for the project's libraries, tests and fuzz targets.

# lyrant_add_test(<name> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [CONCURRENCY] [DESKTOP]
#                 [PRODUCT])
# A GoogleTest program whose tests CTest discovers (under Wine in the Windows build).
# CONCURRENCY marks the tests that also run in the ThreadSanitizer tree; that tree builds
# nothing else. DESKTOP marks tests that share the one display (real mouse and keyboard input,
# the clipboard) and every test that shows a top-level window or a box, which takes the
# activation and with it the keyboard from a test typing into its own window: CTest runs them
# one at a time. PRODUCT marks the Windows tests that run the
# product under its own identity (its settings key and the user's library, which one Wine
# prefix shares): CTest runs them one at a time too, so that one never clears what another uses.
function(lyrant_add_test name)
  cmake_parse_arguments(ARG "CONCURRENCY;DESKTOP;PRODUCT" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(LYRANT_CONCURRENCY_ONLY AND NOT ARG_CONCURRENCY)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES} "${CMAKE_SOURCE_DIR}/tests/support/unbuffered_output.cpp")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  set(properties TIMEOUT 300)
  set(locks)
  if(ARG_DESKTOP)
    list(APPEND locks desktop)
  endif()
  if(ARG_PRODUCT)
    list(APPEND locks product_identity)
  endif()
  if(ARG_ENVIRONMENT)
    string(REPLACE ";" "\\;" environment "${ARG_ENVIRONMENT}")
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${properties})
  if(locks)
    # The discovery writes its properties out as one flat list, in which a test's second lock
    # would become a property name of its own: the locks are set on the discovered tests by a
    # script that CTest reads after the discovery's.
    set(lock_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake")
    file(WRITE "${lock_script}"
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${locks}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lock_script}")
  endif()
endfunction()

# lyrant_program_path(<variable> <path>)
# A file or folder as the test programs see it: under Wine the trees lie on its Z: drive, written
# with backslashes; natively the path as it is.
function(lyrant_program_path variable path)
  if(WIN32)
    string(REPLACE "/" "\\\\" path "Z:${path}")
  endif()
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()

# lyrant_add_fuzzer(<name> SOURCES ... [LIBS ...])
# A libFuzzer target, run for LYRANT_FUZZ_SECONDS from its seed corpus in fuzz/corpus/<name>.
function(lyrant_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
  set(seeds "${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}")
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=detect_leaks=1"
            "${CMAKE_SOURCE_DIR}/tools/fuzz/run" $<TARGET_FILE:${name}> "${seeds}" "${work}"
            ${LYRANT_FUZZ_SECONDS})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()

# lyrant_add_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark program of the benchmark tree (./lyrant bench).
function(lyrant_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()
