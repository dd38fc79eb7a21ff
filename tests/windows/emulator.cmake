# Windows builds cross-built here run their tests under Wine: the 32-bit build
# with the loader that starts 32-bit programs, the 64-bit build with wine64.
# CMAKE_CROSSCOMPILING_EMULATOR, when given, is used as it is.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(kelbo12_test_prefix wine32.)
  find_program(KELBO12_WINE NAMES wine PATHS /usr/lib/wine DOC "Wine loader that runs this build's tests")
else()
  set(kelbo12_test_prefix wine64.)
  find_program(KELBO12_WINE NAMES wine64 PATHS /usr/lib/wine DOC "Wine loader that runs this build's tests")
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(NOT KELBO12_WINE)
    message(WARNING "No Wine loader found: the tests build, but CTest cannot run them. "
                    "Install Wine or give -DKELBO12_WINE=... or -DCMAKE_CROSSCOMPILING_EMULATOR=...")
  else()
    # The build's own prefix, made on first use; set before any test target, which takes it over.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${KELBO12_WINE} ${CMAKE_BINARY_DIR}/wine_prefix)
  endif()
endif()

# 32-bit Wine needs a kernel that runs 32-bit programs. Where it cannot, each
# 32-bit test executable stands in the test list as one skipped test that says why.
set(kelbo12_tests_cannot_run FALSE)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/kernel_runs_32bit.sh
                  RESULT_VARIABLE kelbo12_probe_status OUTPUT_VARIABLE kelbo12_probe_reason
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(kelbo12_probe_status EQUAL 77)
    set(kelbo12_tests_cannot_run TRUE)
    message(STATUS "The 32-bit tests are skipped: ${kelbo12_probe_reason}")
  elseif(NOT kelbo12_probe_status EQUAL 0)
    message(FATAL_ERROR "kernel_runs_32bit.sh failed (${kelbo12_probe_status})")
  endif()
endif()

function(kelbo12_stand_in_test name)
  add_test(NAME ${kelbo12_test_prefix}${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kernel_runs_32bit.sh --stand-in)
  set_tests_properties(${kelbo12_test_prefix}${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
