# Linux on musl, with Debian's musl-tools: the Linux release, a static
# executable that runs on any distribution of its architecture.
#
# On its own it builds for the machine it runs on, as dpkg names it (not as
# uname does, which setarch can change). -DKELBO12_ARCH=<Debian architecture>
# cross-builds for another one with Debian's cross compiler for it
# (g++-<GNU type>) and musl-dev:<architecture>, whose copies install side by
# side once dpkg knows the architecture (dpkg --add-architecture).
#
# musl ships no C++ library. The program uses only header-only parts of
# libstdc++, so g++ compiles against libstdc++'s headers over musl's C headers,
# and the C driver links with the driver settings that musl-gcc uses: no
# libstdc++ or libsupc++ object is offered to the linker, so code that needed
# one would fail to link rather than pull in glibc-built objects.
set(CMAKE_SYSTEM_NAME Linux)

# Read by the project where musl differs from glibc.
set(KELBO12_MUSL ON)

find_program(KELBO12_DPKG dpkg)
if(NOT KELBO12_DPKG)
  message(FATAL_ERROR "dpkg is missing: musl's files are found through Debian's musl-dev package")
endif()
execute_process(COMMAND ${KELBO12_DPKG} --print-architecture OUTPUT_VARIABLE kelbo12_host_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(KELBO12_ARCH ${kelbo12_host_arch} CACHE STRING "Debian architecture to build for (dpkg's name, e.g. arm64)")
# Compiler checks configure projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELBO12_ARCH)

if(KELBO12_ARCH STREQUAL kelbo12_host_arch)
  set(kelbo12_tool_prefix "")
else()
  find_program(KELBO12_DPKG_ARCHITECTURE dpkg-architecture)
  if(NOT KELBO12_DPKG_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture (dpkg-dev) is missing: it names the cross compiler for ${KELBO12_ARCH}")
  endif()
  execute_process(COMMAND ${KELBO12_DPKG_ARCHITECTURE} -a${KELBO12_ARCH} -qDEB_HOST_GNU_TYPE
                  OUTPUT_VARIABLE kelbo12_gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE kelbo12_status)
  if(NOT kelbo12_status EQUAL 0 OR kelbo12_gnu_type STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture knows no architecture ${KELBO12_ARCH}")
  endif()
  set(kelbo12_tool_prefix ${kelbo12_gnu_type}-)
endif()

find_program(kelbo12_cxx ${kelbo12_tool_prefix}g++ NO_CACHE)
find_program(kelbo12_cc ${kelbo12_tool_prefix}gcc NO_CACHE)
if(NOT kelbo12_cxx OR NOT kelbo12_cc)
  string(REPLACE "_" "-" kelbo12_compiler_package "g++-${kelbo12_tool_prefix}")
  string(REGEX REPLACE "-$" "" kelbo12_compiler_package "${kelbo12_compiler_package}")
  message(FATAL_ERROR "No ${kelbo12_tool_prefix}g++ and ${kelbo12_tool_prefix}gcc to build for ${KELBO12_ARCH}: "
                      "install ${kelbo12_compiler_package}")
endif()
# Named as found, so CMake finds the strip and ar of the same target beside it.
set(CMAKE_CXX_COMPILER ${kelbo12_tool_prefix}g++)

# musl's C headers and musl-gcc's driver settings file, from musl-dev for the architecture.
execute_process(COMMAND ${KELBO12_DPKG} -L musl-dev:${KELBO12_ARCH} OUTPUT_VARIABLE kelbo12_musl_files
                ERROR_QUIET RESULT_VARIABLE kelbo12_status)
string(REGEX MATCH "[^\n]*/stdio\\.h\n" kelbo12_musl_stdio "${kelbo12_musl_files}")
string(REGEX MATCH "[^\n]*/musl-gcc\\.specs\n" kelbo12_musl_driver_settings "${kelbo12_musl_files}")
if(NOT kelbo12_status EQUAL 0 OR kelbo12_musl_stdio STREQUAL "" OR kelbo12_musl_driver_settings STREQUAL "")
  message(FATAL_ERROR "musl's headers and driver settings for ${KELBO12_ARCH} are missing: install musl-dev:${KELBO12_ARCH} "
                      "(after dpkg --add-architecture ${KELBO12_ARCH} for a foreign one)")
endif()
get_filename_component(kelbo12_musl_include ${kelbo12_musl_stdio} DIRECTORY)
string(STRIP "${kelbo12_musl_driver_settings}" kelbo12_musl_driver_settings)

execute_process(COMMAND ${kelbo12_cxx} -dumpmachine OUTPUT_VARIABLE kelbo12_gcc_machine
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${kelbo12_gcc_machine})
execute_process(COMMAND ${kelbo12_cxx} -print-file-name=include OUTPUT_VARIABLE kelbo12_gcc_include
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# libstdc++'s headers, from the compiler's own search list.
execute_process(COMMAND ${kelbo12_cxx} -x c++ -E -v /dev/null OUTPUT_QUIET ERROR_VARIABLE kelbo12_search
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\n [^\n]*/c\\+\\+/[^\n]*" kelbo12_search "${kelbo12_search}")
set(kelbo12_cxx_include_flags)
foreach(folder IN LISTS kelbo12_search)
  string(STRIP "${folder}" folder)
  if(NOT folder MATCHES "/backward$")
    get_filename_component(folder ${folder} ABSOLUTE)
    list(APPEND kelbo12_cxx_include_flags -isystem ${folder})
  endif()
endforeach()
if(NOT kelbo12_cxx_include_flags)
  message(FATAL_ERROR "${kelbo12_cxx} names no libstdc++ headers in its search list")
endif()

# The search order g++ would use, with musl's C headers in place of glibc's:
# libstdc++'s wrappers (<cstdlib> and the like) reach the C headers through
# #include_next, so those must come after them; gcc's own headers come last,
# as musl-gcc places them.
set(kelbo12_musl_cxx_flags
  -nostdinc
  ${kelbo12_cxx_include_flags}
  -isystem ${kelbo12_musl_include}
  -isystem ${kelbo12_gcc_include}
  # libstdc++ was configured on glibc, and its bits/os_defines.h tests the C
  # library's version with __GLIBC_PREREQ, which only glibc defines; in an #if
  # an undefined function-like macro is a hard error. musl is no glibc of any
  # version, so every such test is answered no.
  # (Quoted for the shell that runs the compile commands.)
  "'-D__GLIBC_PREREQ(major,minor)=0'")
list(JOIN kelbo12_musl_cxx_flags " " CMAKE_CXX_FLAGS_INIT)

# Linked by the C driver with musl-gcc's driver settings: musl's start files and libc, libgcc, no -lstdc++.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${kelbo12_cc} -specs ${kelbo12_musl_driver_settings} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
