# How this build runs 32-bit Windows programs under Wine, chosen once when it is configured:
#   native    Debian's 32-bit Wine loader as it is, where the kernel starts 32-bit programs;
#   emulated  the same loader, an i386 program itself, through QEMU's user-mode
#             emulator (wine32_emulated.sh), which needs no 32-bit support from the kernel;
#   auto      native where kernel_runs_32bit.sh finds that the kernel runs 32-bit programs, else emulated.
set(KELBO12_WINE32_RUNNER auto CACHE STRING "How 32-bit Windows programs run under Wine: auto, native or emulated")
set_property(CACHE KELBO12_WINE32_RUNNER PROPERTY STRINGS auto native emulated)
find_program(KELBO12_QEMU_I386 qemu-i386 DOC "QEMU's user-mode emulator for i386, for the emulated 32-bit runner")
find_program(KELBO12_WINE32_I386 wine PATHS /usr/lib/wine NO_DEFAULT_PATH
             DOC "Wine's i386 loader program, which the emulated 32-bit runner starts under QEMU")
find_program(KELBO12_PRELOAD_CC NAMES gcc cc DOC "Host C compiler that builds the emulated runner's preload library")

# kelbo12_wine32_runner(NATIVE_LOADER)
# Sets, in the caller's scope:
#   kelbo12_wine32_runner           native, emulated, or empty where neither can run here;
#   kelbo12_wine32_loader           the one program that runs a 32-bit Windows program in WINEPREFIX that way;
#   kelbo12_wine32_emulated_loader  the emulated runner's program wherever it can be built, whichever is chosen;
#   kelbo12_wine32_reason           why the 32-bit tests cannot run, when neither can.
function(kelbo12_wine32_runner native_loader)
  if(NOT KELBO12_WINE32_RUNNER MATCHES "^(auto|native|emulated)$")
    message(FATAL_ERROR "KELBO12_WINE32_RUNNER is '${KELBO12_WINE32_RUNNER}': give auto, native or emulated")
  endif()
  execute_process(COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kernel_runs_32bit.sh
                  RESULT_VARIABLE kernel_status OUTPUT_VARIABLE kernel_reason OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT kernel_status EQUAL 0 AND NOT kernel_status EQUAL 77)
    message(FATAL_ERROR "kernel_runs_32bit.sh failed (${kernel_status})")
  endif()

  set(missing "")
  foreach(needed KELBO12_QEMU_I386 KELBO12_WINE32_I386 KELBO12_PRELOAD_CC)
    if(NOT ${needed})
      list(APPEND missing ${needed})
    endif()
  endforeach()
  set(emulated_loader "")
  if(NOT missing)
    set(emulated_loader ${CMAKE_BINARY_DIR}/wine32_emulated)
    kelbo12_wine32_emulated_loader(${emulated_loader})
  endif()

  set(runner "")
  set(reason "")
  if(kernel_status EQUAL 0 AND NOT KELBO12_WINE32_RUNNER STREQUAL "emulated")
    set(runner native)
  elseif(emulated_loader AND NOT KELBO12_WINE32_RUNNER STREQUAL "native")
    set(runner emulated)
  elseif(KELBO12_WINE32_RUNNER STREQUAL "emulated")
    message(FATAL_ERROR "The emulated 32-bit runner needs ${missing}: install qemu-user, wine32:i386 and gcc")
  elseif(KELBO12_WINE32_RUNNER STREQUAL "native")
    set(reason "${kernel_reason}")
  else()
    set(reason "${kernel_reason}; nor can it run emulated here, for want of ${missing}")
  endif()

  if(runner STREQUAL "native")
    set(loader ${native_loader})
  elseif(runner STREQUAL "emulated")
    set(loader ${emulated_loader})
  endif()
  if(runner)
    message(STATUS "32-bit Windows programs run under Wine ${runner}: ${loader}")
  else()
    message(STATUS "The 32-bit tests are skipped: ${reason}")
  endif()
  set(kelbo12_wine32_runner "${runner}" PARENT_SCOPE)
  set(kelbo12_wine32_loader "${loader}" PARENT_SCOPE)
  set(kelbo12_wine32_emulated_loader "${emulated_loader}" PARENT_SCOPE)
  set(kelbo12_wine32_reason "${reason}" PARENT_SCOPE)
endfunction()

# Builds wine32_preload.c, for i386 and as its 64-bit twin, and writes the
# emulated runner's program, which passes it to wine32_emulated.sh.
function(kelbo12_wine32_emulated_loader path)
  set(preload ${CMAKE_BINARY_DIR}/wine32_preload)
  set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine32_preload.c)
  set(flags -O2 -fPIC -shared -nostdlib -ffreestanding -fno-stack-protector -Wall -Wextra -Werror)
  set(library libkelbo12_wine32_preload.so)
  add_custom_command(
    OUTPUT ${preload}/lib/i386-linux-gnu/${library} ${preload}/lib/x86_64-linux-gnu/${library}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${preload}/lib/i386-linux-gnu ${preload}/lib/x86_64-linux-gnu
    COMMAND ${KELBO12_PRELOAD_CC} -m32 ${flags} ${source} -o ${preload}/lib/i386-linux-gnu/${library}
    COMMAND ${KELBO12_PRELOAD_CC} -m64 ${flags} ${source} -o ${preload}/lib/x86_64-linux-gnu/${library}
    DEPENDS ${source}
    COMMENT "Building the emulated 32-bit Wine runner's preload library"
    VERBATIM)
  add_custom_target(kelbo12_wine32_preload ALL
                    DEPENDS ${preload}/lib/i386-linux-gnu/${library} ${preload}/lib/x86_64-linux-gnu/${library})
  file(WRITE ${path}
    "#!/bin/sh\n"
    "# Runs a 32-bit Windows program under 32-bit Wine through QEMU, in WINEPREFIX.\n"
    "exec '${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine32_emulated.sh' '${KELBO12_QEMU_I386}' '${KELBO12_WINE32_I386}' "
    "'${preload}' \"$@\"\n")
  file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                 WORLD_EXECUTE)
endfunction()
