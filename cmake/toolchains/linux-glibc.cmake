# Linux on glibc for another Debian architecture (-DKELBO12_ARCH=<Debian
# architecture>), with Debian's cross compiler for it: the unit tests' build
# for that architecture, linked with the GoogleTest that Debian builds for it
# (cmake/googletest_multiarch.cmake), whose programs run under QEMU's user-mode emulator
# (-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-<processor>). The release for each
# architecture is the musl build (musl.cmake).
set(CMAKE_SYSTEM_NAME Linux)

if(NOT KELBO12_ARCH)
  message(FATAL_ERROR "Give the Debian architecture to build for: -DKELBO12_ARCH=...")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELBO12_ARCH)
find_program(KELBO12_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
# It warns that the host's cc builds for another system, which is true of
# every cross build: what it says counts only when it fails.
execute_process(COMMAND ${KELBO12_DPKG_ARCHITECTURE} -a${KELBO12_ARCH} -qDEB_HOST_GNU_TYPE
                OUTPUT_VARIABLE kelbo12_gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_VARIABLE kelbo12_dpkg_error RESULT_VARIABLE kelbo12_status)
if(NOT kelbo12_status EQUAL 0 OR kelbo12_gnu_type STREQUAL "")
  message(FATAL_ERROR "dpkg-architecture knows no architecture ${KELBO12_ARCH}: ${kelbo12_dpkg_error}")
endif()
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${kelbo12_gnu_type})

find_program(kelbo12_cxx ${kelbo12_gnu_type}-g++ NO_CACHE)
if(NOT kelbo12_cxx)
  string(REPLACE "_" "-" kelbo12_compiler_package "g++-${kelbo12_gnu_type}")
  message(FATAL_ERROR "No ${kelbo12_gnu_type}-g++ to build for ${KELBO12_ARCH}: install ${kelbo12_compiler_package}")
endif()
set(CMAKE_C_COMPILER ${kelbo12_gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${kelbo12_gnu_type}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${kelbo12_gnu_type})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
