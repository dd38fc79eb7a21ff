# The time that stands for a build, so that two builds of the same sources give
# the same bytes: SOURCE_DATE_EPOCH when it is set while configuring, else the
# last commit's time when the source folder is a git checkout of its own. It
# stamps the Windows executables and the files inside the packages. With
# neither, KELBO12_SOURCE_DATE_EPOCH stays undefined: the executables then
# carry no time and the packages the time they were made.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KELBO12_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT KELBO12_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${KELBO12_SOURCE_DATE_EPOCH}', not a count of seconds since 1970")
  endif()
  return()
endif()

find_package(Git QUIET)
if(NOT GIT_FOUND)
  return()
endif()
# Sources unpacked inside some other repository must not take that repository's time.
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                RESULT_VARIABLE kelbo12_git_status OUTPUT_VARIABLE kelbo12_git_top
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(REAL_PATH ${PROJECT_SOURCE_DIR} kelbo12_source_real)
if(NOT kelbo12_git_status EQUAL 0 OR NOT kelbo12_git_top STREQUAL kelbo12_source_real)
  return()
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE kelbo12_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT kelbo12_commit_time MATCHES "^[0-9]+$")
  return()
endif()
set(KELBO12_SOURCE_DATE_EPOCH ${kelbo12_commit_time})
# A commit or checkout moves HEAD and writes its log: configure again, so the
# build tree takes the new commit's time as a fresh clone of it would.
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute --git-path logs/HEAD
                OUTPUT_VARIABLE kelbo12_head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(kelbo12_head_log AND EXISTS ${kelbo12_head_log})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kelbo12_head_log})
endif()
