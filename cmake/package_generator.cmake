# Read by cpack once for each generator: the zip made on Debian holds the
# Windows executables with the README and licence, the .deb the program with
# the Debian files (its manual page compressed, in place of the plain one),
# every other package the program built here.
if(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_KELBO12_WINDOWS_ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-windows")
  set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
else()
  set(CPACK_COMPONENTS_ALL Unspecified)
endif()

# cpack dates the files in its archives with SOURCE_DATE_EPOCH, or with the
# time of packing when it is unset: the build's time keeps two packings alike.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT CPACK_KELBO12_SOURCE_DATE_EPOCH STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KELBO12_SOURCE_DATE_EPOCH})
endif()
# A zip holds its times as local time: the same for every builder in UTC.
set(ENV{TZ} UTC)
