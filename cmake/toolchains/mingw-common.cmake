# The Windows toolchains' shared settings. The compilers are MinGW-w64's gcc,
# or clang and lld where the toolchain sets kelbo12_mingw_compiler to clang.
if(kelbo12_mingw_compiler STREQUAL "clang")
  include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
else()
  # The posix thread model: GoogleTest's death tests on Windows need the std::mutex
  # that only its C++ library has. kelbo12 itself uses no threads and comes out
  # the same as with the win32 model.
  set(CMAKE_C_COMPILER ${kelbo12_mingw_triplet}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${kelbo12_mingw_triplet}-g++-posix)
endif()
set(CMAKE_RC_COMPILER ${kelbo12_mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${kelbo12_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
