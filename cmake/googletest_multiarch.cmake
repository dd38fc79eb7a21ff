# GoogleTest and GoogleMock as Debian builds them for another architecture:
# static libraries in /usr/lib/<multiarch>, from libgtest-dev:<arch> and
# libgmock-dev:<arch>, built by that architecture's own g++ of the same
# release, so the cross compiler links them with its own libstdc++.
#
# Their headers are the same for every architecture, in /usr/include, which
# must not stand on a cross compiler's search path (the host's C library is
# there too): the build tree gets a folder of its own that holds only them.
execute_process(COMMAND ${KELBO12_DPKG_ARCHITECTURE} -a${KELBO12_ARCH} -qDEB_HOST_MULTIARCH
                OUTPUT_VARIABLE kelbo12_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(KELBO12_GOOGLETEST_LIBRARY_DIR /usr/lib/${kelbo12_multiarch} CACHE PATH
    "Folder of GoogleTest's and GoogleMock's static libraries for the target architecture")
set(KELBO12_GOOGLETEST_INCLUDE_DIR /usr/include CACHE PATH "Folder that holds the gtest and gmock headers")

set(kelbo12_googletest_headers ${CMAKE_BINARY_DIR}/googletest/include)
file(MAKE_DIRECTORY ${kelbo12_googletest_headers})
foreach(part IN ITEMS gtest gmock)
  if(NOT EXISTS ${KELBO12_GOOGLETEST_INCLUDE_DIR}/${part})
    message(FATAL_ERROR "No ${part} headers in ${KELBO12_GOOGLETEST_INCLUDE_DIR}: install googletest")
  endif()
  file(CREATE_LINK ${KELBO12_GOOGLETEST_INCLUDE_DIR}/${part} ${kelbo12_googletest_headers}/${part} SYMBOLIC)
endforeach()

find_package(Threads REQUIRED)
foreach(library IN ITEMS gtest gtest_main gmock)
  set(archive ${KELBO12_GOOGLETEST_LIBRARY_DIR}/lib${library}.a)
  if(NOT EXISTS ${archive})
    string(REGEX REPLACE "_main$" "" package lib${library}-dev)
    message(FATAL_ERROR "No ${archive}: install ${package}:${KELBO12_ARCH}")
  endif()
  add_library(GTest::${library} STATIC IMPORTED)
  set_target_properties(GTest::${library} PROPERTIES
    IMPORTED_LOCATION ${archive}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${kelbo12_googletest_headers}
    INTERFACE_INCLUDE_DIRECTORIES ${kelbo12_googletest_headers})
endforeach()
set_property(TARGET GTest::gtest PROPERTY INTERFACE_LINK_LIBRARIES Threads::Threads)
set_property(TARGET GTest::gtest_main PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
set_property(TARGET GTest::gmock PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
