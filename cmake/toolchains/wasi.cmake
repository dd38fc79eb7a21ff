# WebAssembly for WASI (wasm32-wasi), with Debian's clang, wasi-libc, the
# wasm32 builds of libc++ and compiler-rt, and lld's wasm-ld. wasi-libc puts
# its headers and libraries where clang looks for that target, so no sysroot
# is given. The module runs under any WASI runtime: wasmtime, wasmer, Node's
# node:wasi, or a browser through a WASI shim.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# The platform's settings (cmake/platform/Platform/WASI.cmake).
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../platform)

find_program(kelbo12_clang_cxx clang++ NO_CACHE)
find_program(kelbo12_wasm_ld wasm-ld NO_CACHE)
if(NOT kelbo12_clang_cxx OR NOT kelbo12_wasm_ld)
  message(FATAL_ERROR "clang++ and wasm-ld build for WASI: install clang and lld")
endif()

# WASI's first version is named wasm32-wasip1 by newer clang and wasi-libc,
# which may warn of the older name wasm32-wasi; older ones (Debian 12's clang
# 14) know only wasm32-wasi. The first name that links a C++ program without
# a warning is taken.
set(kelbo12_probe ${CMAKE_BINARY_DIR}/CMakeFiles/kelbo12_wasi_probe.cpp)
file(WRITE ${kelbo12_probe} "#include <cstdio>\nint main() { return std::fputc('k', stdout) == EOF; }\n")
set(kelbo12_wasi_target "")
foreach(target IN ITEMS wasm32-wasip1 wasm32-wasi)
  execute_process(COMMAND ${kelbo12_clang_cxx} --target=${target} -Werror -fno-exceptions ${kelbo12_probe}
                          -o ${CMAKE_BINARY_DIR}/CMakeFiles/kelbo12_wasi_probe.wasm
                  RESULT_VARIABLE kelbo12_status OUTPUT_QUIET ERROR_QUIET)
  if(kelbo12_status EQUAL 0)
    set(kelbo12_wasi_target ${target})
    break()
  endif()
endforeach()
if(NOT kelbo12_wasi_target)
  message(FATAL_ERROR "clang++ cannot link a program for WASI: install wasi-libc, libc++-dev-wasm32 and "
                      "libclang-rt-dev-wasm32")
endif()
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${kelbo12_wasi_target})
# A module has no shared libraries to find, so the compiler checks link a static program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Small, and stripped of names and debugging sections: a page carries the module inline.
# (A cache entry: clang's defaults would put -O3 after an -Os given as flags to start from.)
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags for a release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--strip-all")
