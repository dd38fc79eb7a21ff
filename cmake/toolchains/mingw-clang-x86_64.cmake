# 64-bit Windows, cross-built by clang and lld with Debian's MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(kelbo12_mingw_triplet x86_64-w64-mingw32)
set(kelbo12_mingw_compiler clang)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
