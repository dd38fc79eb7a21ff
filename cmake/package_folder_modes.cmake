# Run by cpack between installing into its staging folder and packing it. The
# folders there were made under the builder's umask (CMake 3.25 hands its
# default folder permissions to mkdir, which the umask still masks), so a
# umask of 077 would pack folders that only root can read: every folder in a
# package is 0755. The files already have fixed modes from install(): 0755
# for programs, 0644 for the rest.
file(GLOB_RECURSE kelbo12_staged_folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS kelbo12_staged_folders ITEMS "${CPACK_TEMPORARY_DIRECTORY}")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

# rpmbuild dates each file with its own time, or SOURCE_DATE_EPOCH where that is
# older: a program built before the last commit (a tree that a later commit
# did not change) would keep its older time, and a fresh build of the same
# commit would not. Every file and folder of the .rpm is dated
# SOURCE_DATE_EPOCH, as the other packages date theirs.
if(CPACK_GENERATOR STREQUAL "RPM" AND DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(kelbo12_touch touch REQUIRED NO_CACHE)
  file(GLOB_RECURSE kelbo12_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  execute_process(COMMAND ${kelbo12_touch} -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${kelbo12_staged}
                          "${CPACK_TEMPORARY_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endif()
