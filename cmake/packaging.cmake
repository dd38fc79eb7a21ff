# Release packages. On Debian: a .deb that puts kelbo12 in /usr/bin and, when
# both Windows executables are named, a zip that holds them side by side.
set(KELBO12_WIN32_EXE "" CACHE FILEPATH "32-bit Windows kelbo12.exe for the Windows zip")
set(KELBO12_WIN64_EXE "" CACHE FILEPATH "64-bit Windows kelbo12.exe for the Windows zip and the tests under Wine")

set(CPACK_PACKAGE_NAME kelbo12)
set(CPACK_PACKAGE_VENDOR "kelbo12 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/package_generator.cmake")
set(CPACK_KELBO12_WINDOWS_ZIP OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kelbo12 developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # The release build is static and depends on nothing; other builds declare what they link.
  if(NOT KELBO12_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()

  if(KELBO12_WIN32_EXE AND KELBO12_WIN64_EXE)
    # A component of its own, left out of `cmake --install` and the .deb.
    install(PROGRAMS "${KELBO12_WIN32_EXE}" DESTINATION x86 RENAME kelbo12.exe
            COMPONENT windows EXCLUDE_FROM_ALL)
    install(PROGRAMS "${KELBO12_WIN64_EXE}" DESTINATION x64 RENAME kelbo12.exe
            COMPONENT windows EXCLUDE_FROM_ALL)
    list(APPEND CPACK_GENERATOR ZIP)
    set(CPACK_KELBO12_WINDOWS_ZIP ON)
  endif()
endif()

include(CPack)
