# libFuzzer targets, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer from the sources they fuzz, so they need none of
# the project's libraries to be instrumented. A plain build leaves them out.
# With KESTROVA_FUZZ (a clang build folder of its own, see scripts/test) the
# `fuzzers` target builds them all and CTest runs each for
# KESTROVA_FUZZ_SECONDS from its seed corpus, labelled "fuzz": long enough
# for a crash on a seed or an easy mutation to fail the build, short enough
# for every CI run.
option(KESTROVA_FUZZ "Register a short run of every fuzz target as a CTest test (clang only)" OFF)
set(KESTROVA_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz test runs")

if(KESTROVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTROVA_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  enable_testing()
  add_custom_target(fuzzers)
endif()

# kestrova_add_fuzzer(NAME SOURCES ... [LIBS ...] SEEDS dir): NAME is the
# short name; the executable is kestrova_<NAME>_fuzz and its test fuzz_<NAME>.
function(kestrova_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(target kestrova_${name}_fuzz)
  add_executable(${target} EXCLUDE_FROM_ALL ${F_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  if(KESTROVA_FUZZ)
    add_dependencies(fuzzers ${target})
    add_test(NAME fuzz_${name}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-fuzzer.sh $<TARGET_FILE:${target}> ${KESTROVA_FUZZ_SECONDS}
        ${CMAKE_BINARY_DIR}/fuzz/${name} ${CMAKE_CURRENT_SOURCE_DIR}/${F_SEEDS})
    math(EXPR timeout "${KESTROVA_FUZZ_SECONDS} + 120")
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT ${timeout})
  endif()
endfunction()
