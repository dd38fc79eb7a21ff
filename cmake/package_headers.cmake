# Run by cpack once it has made its packages, to take out of their archive
# headers what they would otherwise keep of the builder:
# - cpack writes a .deb's three members to files of their own first, under the
#   builder's umask, and the ar archive keeps each file's mode in the member's
#   header: set to 0644, as dpkg-deb writes them;
# - a zip keeps the owner of each file (its Unix extra field, "ux"), that is the
#   builder's user and group: set to root's, 0, as the .deb has them;
# - a tarball names the builder's user and group and holds the files in the
#   order cpack found them: written anew with GNU tar from the folder that cpack
#   staged, in the order of their names, owned by 0 and 0 without names, each
#   with the build's time (SOURCE_DATE_EPOCH), and compressed with gzip -n.

# overwrite FILE OFFSET BYTES...: writes the bytes, given as octal escapes for printf, at OFFSET.
function(overwrite file offset)
  list(JOIN ARGN "" bytes)
  execute_process(COMMAND printf "${bytes}"
                  COMMAND dd "of=${file}" bs=1 seek=${offset} conv=notrunc status=none
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not rewrite ${file} at byte ${offset}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${package}" package_size)
  if(package MATCHES "\\.deb$")
    file(READ "${package}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
      message(FATAL_ERROR "${package} is not an ar archive")
    endif()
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
      overwrite("${package}" ${mode_offset} "100644  ")
      math(EXPR header_offset "${header_offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
  elseif(package MATCHES "\\.zip$")
    # The field: its tag 0x7875 and size 11, version 1, then the user and the
    # group, each as a size (4) and 4 bytes, in both the local and the central
    # header of every file.
    file(READ "${package}" content HEX)
    set(hex_byte "[0-9a-f][0-9a-f]")
    set(position 0)
    set(fields 0)
    while(TRUE)
      string(SUBSTRING "${content}" ${position} -1 rest)
      string(FIND "${rest}" "75780b000104" found)
      if(found EQUAL -1)
        break()
      endif()
      math(EXPR at "${position} + ${found}")
      math(EXPR position "${at} + 1")
      math(EXPR odd "${at} % 2")
      string(SUBSTRING "${content}" ${at} 30 field)
      if(odd OR NOT field MATCHES "^75780b000104${hex_byte}${hex_byte}${hex_byte}${hex_byte}04")
        continue()
      endif()
      math(EXPR user_offset "${at} / 2 + 6")
      math(EXPR group_offset "${at} / 2 + 11")
      overwrite("${package}" ${user_offset} "\\0\\0\\0\\0")
      overwrite("${package}" ${group_offset} "\\0\\0\\0\\0")
      math(EXPR fields "${fields} + 1")
    endwhile()
    if(fields EQUAL 0)
      message(FATAL_ERROR "${package} records no owner to rewrite: is it still a zip written by libarchive?")
    endif()
  elseif(package MATCHES "([^/]*)\\.tar\\.gz$")
    set(folder "${CMAKE_MATCH_1}")
    set(staged "${CPACK_TEMPORARY_DIRECTORY}/tarball")
    if(NOT IS_DIRECTORY "${staged}/${folder}")
      message(FATAL_ERROR "cpack staged no ${staged}/${folder} for ${package}")
    endif()
    set(times "")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      set(times "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
    endif()
    execute_process(COMMAND tar --create --format=ustar --sort=name --owner=0 --group=0 --numeric-owner
                                ${times} --directory "${staged}" "${folder}"
                    COMMAND gzip -9n
                    OUTPUT_FILE "${package}"
                    RESULTS_VARIABLE statuses)
    if(NOT statuses STREQUAL "0;0")
      message(FATAL_ERROR "tar and gzip could not write ${package} (status ${statuses})")
    endif()
  endif()
endforeach()
