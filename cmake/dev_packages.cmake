# Included before project(), so that it runs before CMake looks for Ninja and
# g++: with KELBO12_CHECK_DEV_PACKAGES (the dev preset's, and so the gcc test
# stage's), the configure step first asks dpkg whether every Debian package of
# scripts/dev-packages.txt is installed, and stops with one message that names
# all that are missing, rather than at the first thing a later step cannot find.
# Where there is no dpkg, the machine is no Debian one, and nothing is asked.
if(NOT KELBO12_CHECK_DEV_PACKAGES)
  return()
endif()

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/dev-packages.txt kelbo12_dev_packages REGEX "^[^#]")
find_program(KELBO12_DPKG_QUERY dpkg-query)
find_program(KELBO12_DPKG dpkg)
if(NOT KELBO12_DPKG_QUERY OR NOT KELBO12_DPKG)
  message(STATUS "No dpkg here, so the Debian packages of scripts/dev-packages.txt are not checked")
  return()
endif()

# A package counts when it is installed for the machine's own architecture, or
# for all: libgtest-dev for another one, beside it, builds nothing here.
execute_process(COMMAND ${KELBO12_DPKG} --print-architecture
                OUTPUT_VARIABLE kelbo12_dpkg_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
# dpkg-query names each installed package once per architecture, and fails
# (saying so on standard error) for a name that it has never seen.
execute_process(COMMAND ${KELBO12_DPKG_QUERY} -W "-f=\${db:Status-Abbrev} \${Package} \${Architecture}\\n"
                        ${kelbo12_dev_packages}
                OUTPUT_VARIABLE kelbo12_dpkg_status ERROR_QUIET)
set(kelbo12_missing "")
foreach(package IN LISTS kelbo12_dev_packages)
  # Debian's names are made of letters, digits and - + . alone.
  string(REPLACE "." "\\." pattern "${package}")
  string(REPLACE "+" "\\+" pattern "${pattern}")
  if(NOT kelbo12_dpkg_status MATCHES "(^|\n)ii +${pattern} (${kelbo12_dpkg_arch}|all)(\n|$)")
    list(APPEND kelbo12_missing ${package})
  endif()
endforeach()
if(kelbo12_missing)
  list(JOIN kelbo12_missing " " kelbo12_missing)
  message(FATAL_ERROR "missing Debian packages: ${kelbo12_missing}; install them with scripts/install-deps.sh --dev")
endif()
