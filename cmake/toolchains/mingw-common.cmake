# The posix thread model: GoogleTest's death tests on Windows need the std::mutex
# that only its C++ library has. kelbo12 itself uses no threads and comes out
# the same as with the win32 model.
set(CMAKE_C_COMPILER ${kelbo12_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kelbo12_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${kelbo12_mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${kelbo12_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
