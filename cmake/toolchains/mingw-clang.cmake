# clang and lld, for the Windows toolchains that ask for them through
# mingw-common.cmake: they build against the MinGW-w64 runtime and the C++
# library and libgcc of MinGW-w64's posix gcc, which the gcc toolchains use.
# Debian names that gcc's folder after its version and thread model (12-posix,
# 14-posix), which clang does not take for a gcc installation, so the folder
# is asked of that gcc itself and no version is written here.
set(kelbo12_mingw_gcc ${kelbo12_mingw_triplet}-g++-posix)
execute_process(COMMAND ${kelbo12_mingw_gcc} -print-libgcc-file-name
                OUTPUT_VARIABLE kelbo12_mingw_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE kelbo12_mingw_status ERROR_QUIET)
if(NOT kelbo12_mingw_status EQUAL 0 OR NOT EXISTS "${kelbo12_mingw_libgcc}")
  message(FATAL_ERROR "clang builds for Windows with the C++ library of ${kelbo12_mingw_gcc}, which is missing: "
                      "install the MinGW-w64 posix g++ for ${kelbo12_mingw_triplet}")
endif()
cmake_path(GET kelbo12_mingw_libgcc PARENT_PATH kelbo12_mingw_gcc_dir)
set(kelbo12_mingw_cxx_headers ${kelbo12_mingw_gcc_dir}/include/c++)

find_program(kelbo12_clang clang NO_CACHE)
find_program(kelbo12_clang_cxx clang++ NO_CACHE)
find_program(kelbo12_lld ld.lld NO_CACHE)
if(NOT kelbo12_clang OR NOT kelbo12_clang_cxx OR NOT kelbo12_lld)
  message(FATAL_ERROR "clang, clang++ and lld build for Windows with clang: install clang and lld")
endif()
# C for GoogleTest's own project, which the tests build.
set(CMAKE_C_COMPILER ${kelbo12_clang})
set(CMAKE_C_COMPILER_TARGET ${kelbo12_mingw_triplet})
set(CMAKE_CXX_COMPILER ${kelbo12_clang_cxx})
set(CMAKE_CXX_COMPILER_TARGET ${kelbo12_mingw_triplet})
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${kelbo12_mingw_cxx_headers} -isystem ${kelbo12_mingw_cxx_headers}/${kelbo12_mingw_triplet}")
# gcc's posix driver links winpthreads, which that C++ library's threads stand
# on (GoogleTest's std::mutex); clang's does not. lld takes archives in any
# order, and a program that calls none of it gets none of it. lld links on
# one thread: after a link on seven threads or more (four were fine), the
# build tree stays busy for a moment once lld has exited, and a FUSE mount
# of it (reprotest's disorderfs) cannot be unmounted just after the build;
# this small program links as fast on one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${kelbo12_mingw_gcc_dir} -lpthread -Wl,--Xlink=-threads:1")
