# Release packages. On Debian: a .deb that puts kelbo12 in /usr/bin with its
# manual page and Debian's documentation files; an .rpm (cpack -G RPM) that
# does the same for RPM distributions; a tarball (cpack -G TGZ) with the
# program, its manual page, a README of its own and the licence in one folder;
# and, when both Windows executables are named, a zip that holds them side by
# side with a README of its own and the licence. Where KELBO12_PAGE names the
# page, every one of them carries it too: the .deb and the .rpm in
# /usr/share/doc/kelbo12, the tarball and the zip beside their README.
set(KELBO12_WIN32_EXE "" CACHE FILEPATH "32-bit Windows kelbo12.exe for the Windows zip")
set(KELBO12_WIN64_EXE "" CACHE FILEPATH "64-bit Windows kelbo12.exe for the Windows zip and the tests under Wine")
# The page is the wasi tree's (build/wasi/kelbo12.html), which needs clang for
# WebAssembly and Node to build: a tree made for packages is handed it, as it
# is handed the Windows executables, rather than building it again.
set(KELBO12_PAGE "" CACHE FILEPATH "The page, kelbo12.html of a wasi tree, for every package to carry")
if(KELBO12_PAGE AND NOT EXISTS "${KELBO12_PAGE}")
  message(FATAL_ERROR "KELBO12_PAGE names ${KELBO12_PAGE}, which is not there: build the wasi tree first")
endif()
# kelbo12_install_page(DESTINATION COMPONENT): the page as kelbo12.html, where KELBO12_PAGE names one.
function(kelbo12_install_page destination component)
  if(KELBO12_PAGE)
    install(FILES "${KELBO12_PAGE}" DESTINATION ${destination} RENAME kelbo12.html COMPONENT ${component}
            EXCLUDE_FROM_ALL)
  endif()
endfunction()

set(CPACK_PACKAGE_NAME kelbo12)
set(CPACK_PACKAGE_VENDOR "kelbo12 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
kelbo12 shows, step by step, how a singly linked list of integer cells is
built and rearranged: it creates a head cell, attaches a second cell behind
it, lists the chain, inserts a third cell between the first two and lists
the chain again, narrating every step on standard output.

It reads no options, files or input, so every run writes the same
eleven-line transcript. A failure ends the run with a one-line report on
standard error and exit status 1.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/package_generator.cmake")
set(CPACK_KELBO12_WINDOWS_ZIP OFF)
set(CPACK_KELBO12_SOURCE_DATE_EPOCH "${KELBO12_SOURCE_DATE_EPOCH}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(KELBO12_MAINTAINER "kelbo12 developers <kelbo12@example.org>" CACHE STRING
      "Maintainer of the Debian package, as \"Name <address>\"")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELBO12_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # The musl toolchain may build for another architecture than dpkg's own.
  if(KELBO12_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELBO12_ARCH})
  endif()
  # llvm-strip (as a clang build picks) cannot strip a static glibc executable
  # (it stops at the link field of .rela.plt) and the install goes on without a
  # word, so the package would ship an unstripped program: GNU strip can.
  if(CMAKE_STRIP MATCHES "llvm-strip")
    find_program(KELBO12_GNU_STRIP strip)
    if(KELBO12_GNU_STRIP)
      set(CMAKE_STRIP "${KELBO12_GNU_STRIP}")
    endif()
  endif()
  # The release build is static and depends on nothing; other builds declare what they link.
  if(NOT KELBO12_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()

  # The name of the .rpm's and the tarball's architecture, RPM's, from the list
  # of architectures: the musl toolchain's KELBO12_ARCH, else dpkg's own.
  set(kelbo12_package_arch "${KELBO12_ARCH}")
  if(NOT kelbo12_package_arch)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE kelbo12_package_arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/architectures.sh rpm "${kelbo12_package_arch}"
                  OUTPUT_VARIABLE CPACK_KELBO12_RPM_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A machine of no architecture in the list names its processor as the compiler does.
  if(NOT CPACK_KELBO12_RPM_ARCH)
    set(CPACK_KELBO12_RPM_ARCH ${CMAKE_SYSTEM_PROCESSOR})
  endif()

  # gzip -n leaves out the name and time stamp, so the same sources give the same package.
  find_program(KELBO12_GZIP gzip REQUIRED)
  set(kelbo12_manual_gz ${PROJECT_BINARY_DIR}/packaging/kelbo12.1.gz)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
  add_custom_command(OUTPUT ${kelbo12_manual_gz}
    COMMAND ${KELBO12_GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/kelbo12.1 > ${kelbo12_manual_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/kelbo12.1)
  add_custom_target(kelbo12_manual_gz ALL DEPENDS ${kelbo12_manual_gz})

  include(${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/rpm_files.cmake)

  # The tarball's folder: the program, its manual page as written, the README
  # written for it, the licence and the page, side by side. The project's
  # README links to the repository's documents, which the archive holds not.
  install(TARGETS kelbo12 RUNTIME DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
  install(FILES man/kelbo12.1 LICENSE DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
  install(FILES packaging/linux/README.md DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
  kelbo12_install_page(. tarball)

  # Whatever the builder's umask, folders in the packages are 0755, files 0755
  # (programs) or 0644 (the rest), as install() gives them; and the archives'
  # headers keep neither the umask nor the builder's user and group (the
  # tarball is written anew for that).
  set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_folder_modes.cmake")
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_headers.cmake")

  if(KELBO12_WIN32_EXE AND KELBO12_WIN64_EXE)
    # A component of its own, left out of `cmake --install` and the .deb.
    install(PROGRAMS "${KELBO12_WIN32_EXE}" DESTINATION x86 RENAME kelbo12.exe
            COMPONENT windows EXCLUDE_FROM_ALL)
    install(PROGRAMS "${KELBO12_WIN64_EXE}" DESTINATION x64 RENAME kelbo12.exe
            COMPONENT windows EXCLUDE_FROM_ALL)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
            DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
    kelbo12_install_page(. windows)
    list(APPEND CPACK_GENERATOR ZIP)
    set(CPACK_KELBO12_WINDOWS_ZIP ON)
  endif()
endif()

include(CPack)
