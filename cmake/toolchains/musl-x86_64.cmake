# x86-64 Linux on musl, with Debian's musl-tools: the Linux release, a static
# executable that runs on any distribution.
#
# musl ships no C++ library. The program uses only header-only parts of
# libstdc++, so g++ compiles against libstdc++'s headers over musl's C headers,
# and the C driver (musl-gcc) links: no libstdc++ or libsupc++ object is offered
# to the linker, so code that needed one would fail to link rather than pull in
# glibc-built objects.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Read by the project where musl differs from glibc.
set(KELBO12_MUSL ON)

set(kelbo12_musl_triplet x86_64-linux-musl)
set(kelbo12_musl_include /usr/include/${kelbo12_musl_triplet})
find_program(KELBO12_MUSL_GCC musl-gcc REQUIRED)
if(NOT EXISTS ${kelbo12_musl_include}/stdio.h)
  message(FATAL_ERROR "musl's C headers are missing from ${kelbo12_musl_include}: install musl-dev (musl-tools)")
endif()

set(CMAKE_CXX_COMPILER g++)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion OUTPUT_VARIABLE kelbo12_gcc_version
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE kelbo12_gcc_machine
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include OUTPUT_VARIABLE kelbo12_gcc_include
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The search order g++ would use, with musl's C headers in place of glibc's:
# libstdc++'s wrappers (<cstdlib> and the like) reach the C headers through
# #include_next, so those must come after them; gcc's own headers come last,
# as musl-gcc places them.
set(kelbo12_musl_cxx_flags
  -nostdinc
  -isystem /usr/include/c++/${kelbo12_gcc_version}
  -isystem /usr/include/${kelbo12_gcc_machine}/c++/${kelbo12_gcc_version}
  -isystem ${kelbo12_musl_include}
  -isystem ${kelbo12_gcc_include}
  # libstdc++ was configured on glibc, and its bits/os_defines.h tests the C
  # library's version with __GLIBC_PREREQ, which only glibc defines; in an #if
  # an undefined function-like macro is a hard error. musl is no glibc of any
  # version, so every such test is answered no.
  # (Quoted for the shell that runs the compile commands.)
  "'-D__GLIBC_PREREQ(major,minor)=0'")
list(JOIN kelbo12_musl_cxx_flags " " CMAKE_CXX_FLAGS_INIT)

# Linked by the C driver with musl-gcc's settings: musl's start files and libc, libgcc, no -lstdc++.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${KELBO12_MUSL_GCC} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

