# What an .rpm carries besides the program: the manual page compressed, as RPM
# distributions keep theirs, the licence where they keep licences, and the
# page where KELBO12_PAGE names it. They
# form the `rpm` component, which only the .rpm installs. The .rpm's
# changelog is Debian's, written in RPM's form.
set(KELBO12_URL "https://kelbo12.example.org/" CACHE STRING "The home page that the .rpm names")
set(CPACK_RPM_PACKAGE_URL "${KELBO12_URL}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Teaching/Other")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_KELBO12_PACKAGER "${KELBO12_MAINTAINER}")

install(FILES ${kelbo12_manual_gz} DESTINATION share/man/man1 COMPONENT rpm EXCLUDE_FROM_ALL)
install(FILES LICENSE DESTINATION share/licenses/kelbo12 COMPONENT rpm EXCLUDE_FROM_ALL)
# rpmbuild marks what lies in /usr/share/doc as documentation, which
# rpm --excludedocs (and dnf's tsflags=nodocs) leaves out.
kelbo12_install_page(share/doc/kelbo12 rpm)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/kelbo12/LICENSE")
# The folders that the system's own packages own: the .rpm owns only its own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/share/licenses)

# Each Debian entry, "kelbo12 (VERSION) ...", its "  * " items and the line
# " -- NAME <ADDRESS>  Tue, 15 Dec 2026 12:00:00 +0000", becomes
# "* Tue Dec 15 2026 NAME <ADDRESS> - VERSION-1" with its items as "- ".
file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/changelog kelbo12_changes)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set(kelbo12_rpm_changelog "")
set(kelbo12_items "")
while(NOT kelbo12_changes STREQUAL "")
  string(FIND "${kelbo12_changes}" "\n" kelbo12_end)
  if(kelbo12_end EQUAL -1)
    set(kelbo12_line "${kelbo12_changes}")
    set(kelbo12_changes "")
  else()
    string(SUBSTRING "${kelbo12_changes}" 0 ${kelbo12_end} kelbo12_line)
    math(EXPR kelbo12_end "${kelbo12_end} + 1")
    string(SUBSTRING "${kelbo12_changes}" ${kelbo12_end} -1 kelbo12_changes)
  endif()
  if(kelbo12_line MATCHES "^kelbo12 \\(([^)]+)\\)")
    set(kelbo12_version "${CMAKE_MATCH_1}")
  elseif(kelbo12_line MATCHES "^  \\* (.*)$")
    string(APPEND kelbo12_items "- ${CMAKE_MATCH_1}\n")
  elseif(kelbo12_line MATCHES "^    (.*)$")
    string(APPEND kelbo12_items "  ${CMAKE_MATCH_1}\n")
  elseif(kelbo12_line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND kelbo12_rpm_changelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
                  "${CMAKE_MATCH_1} - ${kelbo12_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${kelbo12_items}\n")
    set(kelbo12_items "")
  elseif(NOT kelbo12_line STREQUAL "")
    message(FATAL_ERROR "packaging/debian/changelog: a line not in Debian's form: '${kelbo12_line}'")
  endif()
endwhile()
file(WRITE ${PROJECT_BINARY_DIR}/packaging/rpm-changelog "${kelbo12_rpm_changelog}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/packaging/rpm-changelog)
