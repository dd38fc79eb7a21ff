# WebAssembly for WASI (wasm32-wasi), with Debian's clang, wasi-libc, the
# wasm32 builds of libc++ and compiler-rt, and lld's wasm-ld. wasi-libc puts
# its headers and libraries where clang looks for that target, so no sysroot
# is given. The module runs under any WASI runtime: wasmtime, wasmer, Node's
# node:wasi, or a browser through a WASI shim.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# The platform's settings (cmake/platform/Platform/WASI.cmake).
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../platform)

set(kelbo12_wasi_target wasm32-wasi)
find_program(kelbo12_clang_cxx clang++ NO_CACHE)
find_program(kelbo12_wasm_ld wasm-ld NO_CACHE)
if(NOT kelbo12_clang_cxx OR NOT kelbo12_wasm_ld)
  message(FATAL_ERROR "clang++ and wasm-ld build for WASI: install clang and lld")
endif()
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${kelbo12_wasi_target})
# A module has no shared libraries to find, so the compiler checks link a static program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

if(NOT EXISTS /usr/include/${kelbo12_wasi_target}/stdio.h)
  message(FATAL_ERROR "WASI's C library is missing: install wasi-libc, libc++-dev-wasm32 and libclang-rt-dev-wasm32")
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Small, and stripped of names and debugging sections: a page carries the module inline.
# (A cache entry: clang's defaults would put -O3 after an -Os given as flags to start from.)
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags for a release build")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--strip-all")
