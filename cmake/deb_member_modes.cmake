# Run by cpack once it has made its packages. cpack writes a .deb's three
# members to files of their own first, under the builder's umask, and the ar
# archive keeps each file's mode in the member's header: rewritten here to
# 0644, as dpkg-deb writes them, so the .deb's bytes do not depend on the umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  file(SIZE "${package}" package_size)
  # Each member: a 60-byte header, with the mode in octal at bytes 40 to 47
  # and the size at 48 to 57, then the data, padded to an even length.
  set(header_offset 8)
  while(header_offset LESS package_size)
    file(READ "${package}" header OFFSET ${header_offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no member header at byte ${header_offset}")
    endif()
    math(EXPR mode_offset "${header_offset} + 40")
    execute_process(COMMAND printf "100644  "
                    COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "could not set the mode of a member of ${package}")
    endif()
    math(EXPR header_offset "${header_offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
