# Windows builds cross-built here run their tests under Wine: the 32-bit build
# through the 32-bit runner that wine32_runner.cmake chooses, the 64-bit build
# with wine64, named wine<bits>-<compiler>. as the host build names the
# process tests of the same executables. CMAKE_CROSSCOMPILING_EMULATOR, when
# given, is used as it is.
set(kelbo12_windows_compiler gcc)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(kelbo12_windows_compiler clang)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(kelbo12_test_prefix wine32-${kelbo12_windows_compiler}.)
  find_program(KELBO12_WINE NAMES wine PATHS /usr/lib/wine DOC "Wine loader that runs this build's tests natively")
else()
  set(kelbo12_test_prefix wine64-${kelbo12_windows_compiler}.)
  find_program(KELBO12_WINE NAMES wine64 PATHS /usr/lib/wine DOC "Wine loader that runs this build's tests")
endif()
find_program(KELBO12_WINE64 NAMES wine64 PATHS /usr/lib/wine DOC "64-bit Wine loader that makes the build's prefix")

# Where neither runner can start 32-bit Wine, each 32-bit test executable
# stands in the test list as one skipped test that says why.
set(kelbo12_tests_cannot_run FALSE)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(kelbo12_wine_loader ${KELBO12_WINE})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    include(${CMAKE_CURRENT_LIST_DIR}/wine32_runner.cmake)
    kelbo12_wine32_runner("${KELBO12_WINE}")
    set(kelbo12_wine_loader ${kelbo12_wine32_loader})
    if(NOT kelbo12_wine32_runner)
      set(kelbo12_tests_cannot_run TRUE)
    endif()
  endif()
  if(kelbo12_wine_loader)
    # A 64-bit prefix runs 32-bit programs too, and only 64-bit Wine can make
    # one where the kernel refuses 32-bit programs.
    set(prefix_loader ${KELBO12_WINE64})
    if(NOT prefix_loader)
      set(prefix_loader ${kelbo12_wine_loader})
    endif()
    # Runs one of this build's programs as its tests run, in the build's own
    # prefix, or the one that KELBO12_SHARED_WINE_PREFIX names, made on first
    # use; set before any test target, which takes it over.
    set(KELBO12_SHARED_WINE_PREFIX "" CACHE PATH "A Wine prefix that several builds' tests share, made on first use")
    set(wine_prefix ${CMAKE_BINARY_DIR}/wine_prefix)
    if(KELBO12_SHARED_WINE_PREFIX)
      set(wine_prefix ${KELBO12_SHARED_WINE_PREFIX})
    endif()
    string(REGEX REPLACE "\\.$" "" runner_name ${kelbo12_test_prefix})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/${runner_name})
    file(WRITE ${CMAKE_CROSSCOMPILING_EMULATOR}
      "#!/bin/sh\n"
      "# Runs a Windows program of this build under Wine as its tests do: ${runner_name} PROGRAM [ARGUMENTS...]\n"
      "exec '${CMAKE_CURRENT_LIST_DIR}/wine_run.sh' '${kelbo12_wine_loader}' '${prefix_loader}' "
      "'${wine_prefix}' \"$@\"\n")
    file(CHMOD ${CMAKE_CROSSCOMPILING_EMULATOR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(NOT kelbo12_tests_cannot_run)
    message(WARNING "No Wine loader found: the tests build, but CTest cannot run them. "
                    "Install Wine or give -DKELBO12_WINE=... or -DCMAKE_CROSSCOMPILING_EMULATOR=...")
  endif()
endif()

function(kelbo12_stand_in_test name)
  add_test(NAME ${kelbo12_test_prefix}${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kernel_runs_32bit.sh --stand-in)
  set_tests_properties(${kelbo12_test_prefix}${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
