# What a Debian package carries besides the program: the copyright file, the
# changelog and the manual page compressed as Debian's policy asks, the page
# where KELBO12_PAGE names it, and the lintian override for the static executable. They form the `debian`
# component, which only the .deb installs.
set(kelbo12_debian_dir ${PROJECT_BINARY_DIR}/debian)

# The copyright file quotes the licence, so the two cannot drift apart.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kelbo12_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" kelbo12_copyright_line "${kelbo12_license}")
set(KELBO12_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${kelbo12_license}" "Permission is hereby granted" kelbo12_terms_start)
string(SUBSTRING "${kelbo12_license}" ${kelbo12_terms_start} -1 kelbo12_terms)
string(STRIP "${kelbo12_terms}" kelbo12_terms)
# A licence text in a copyright file is indented by one space, with " ." for an empty line.
string(REPLACE "\n\n" "\n.\n" kelbo12_terms "${kelbo12_terms}")
string(REPLACE "\n" "\n " KELBO12_LICENSE_TERMS " ${kelbo12_terms}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${kelbo12_debian_dir}/copyright @ONLY)

add_custom_command(OUTPUT ${kelbo12_debian_dir}/changelog.gz
  COMMAND ${KELBO12_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${kelbo12_debian_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
add_custom_target(kelbo12_debian_files ALL DEPENDS ${kelbo12_debian_dir}/changelog.gz)

install(FILES ${kelbo12_debian_dir}/copyright ${kelbo12_debian_dir}/changelog.gz
        DESTINATION share/doc/kelbo12 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${kelbo12_manual_gz} DESTINATION share/man/man1 COMPONENT debian EXCLUDE_FROM_ALL)
# Documentation, which an install that leaves out /usr/share/doc leaves out too.
kelbo12_install_page(share/doc/kelbo12 debian)
# A dynamically linked build has nothing to excuse.
if(KELBO12_STATIC)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION share/lintian/overrides RENAME kelbo12 COMPONENT debian EXCLUDE_FROM_ALL)
endif()
