# A second build folder compiled with AddressSanitizer (leak checking
# included) and UndefinedBehaviorSanitizer, in which only the native tests
# run: the page's tests and the end-to-end suite gain nothing from it.
# Undefined behaviour aborts instead of printing and going on, so a report
# fails the test that caused it.
option(KESTROVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer; native tests only" OFF)

if(KESTROVA_SANITIZE)
  # -O1 and line tables only, whatever the build type: the usual trade for
  # AddressSanitizer. Reports keep their files and lines, and the
  # instrumented build compiles and links in far less time than with -O2 -g.
  foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_C_FLAGS_${config} "-O1 -g1 -DNDEBUG")
    set(CMAKE_CXX_FLAGS_${config} "-O1 -g1 -DNDEBUG")
  endforeach()
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})

  # CTest reads this before it starts any test, so a test run by hand with
  # `ctest --test-dir build-asan` gets the same options as CI.
  set(sanitizer_env "${CMAKE_BINARY_DIR}/sanitizer-env.cmake")
  file(CONFIGURE OUTPUT "${sanitizer_env}" CONTENT [[
set(ENV{ASAN_OPTIONS} "detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1")
set(ENV{LSAN_OPTIONS} "suppressions=@PROJECT_SOURCE_DIR@/tests/sanitizers/third-party-leaks.supp:print_suppressions=0")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:suppressions=@PROJECT_SOURCE_DIR@/tests/sanitizers/undefined-behaviour.supp")
]] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${sanitizer_env}")
endif()
