# GoogleTest and GoogleMock for the tests, under the names that the installed
# package gives them: GTest::gtest, GTest::gtest_main and GTest::gmock.
#
# A native build uses the installed libraries. A Linux build for another
# architecture (cmake/toolchains/linux-glibc.cmake) links the ones that Debian
# builds for that architecture (libgtest-dev:<arch>, libgmock-dev:<arch>). A
# Windows build compiles them from Debian's sources (the googletest package)
# with the cross compiler, as static libraries under the build tree, since
# Debian builds them for no Windows. They are built with their own warning
# flags, not the project's.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/googletest_multiarch.cmake)
  return()
endif()

set(KELBO12_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${KELBO12_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KELBO12_GOOGLETEST_SOURCE_DIR}: install Debian's googletest "
                      "package or give -DKELBO12_GOOGLETEST_SOURCE_DIR, or configure with -DBUILD_TESTING=OFF")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)
# Test code gains nothing from link-time optimisation.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)
add_subdirectory(${KELBO12_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
