# Read by cpack once for each generator: the zip made on Debian holds the
# Windows executables with their README, the licence and the page, the .deb
# and the .rpm the program with their own files (the manual page compressed,
# in place of the plain one, and the page), the tarball the program with its
# manual page, its README, the licence and the page in one folder, every other
# package the program built here.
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
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified rpm)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  # Named as RPM names packages: kelbo12-1.0.0-1.x86_64.rpm.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  if(CPACK_KELBO12_RPM_ARCH)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CPACK_KELBO12_RPM_ARCH})
  endif()
  # Installed where the package says, as the .deb is, not under a prefix of the user's choice.
  set(CPACK_PACKAGE_RELOCATABLE OFF)
  # rpmbuild's own steps after the install would strip the program again with
  # this machine's strip, whatever its architecture: the .rpm ships the bytes
  # the .deb ships, and its manual page is compressed already.
  set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
  # The package's build time is SOURCE_DATE_EPOCH (set below), no file in it is
  # newer, and the build host is a fixed name, so two builds give the same bytes.
  # Nor does rpmbuild add links under /usr/lib/.build-id for a program that
  # has a build ID: the .rpm holds what the .deb holds.
  set(CPACK_RPM_SPEC_MORE_DEFINE [[
%define packager @CPACK_KELBO12_PACKAGER@
%define _build_id_links none
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1]])
  string(CONFIGURE "${CPACK_RPM_SPEC_MORE_DEFINE}" CPACK_RPM_SPEC_MORE_DEFINE @ONLY)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL tarball)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_KELBO12_RPM_ARCH}-linux")
  set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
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
