# cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -DREADELF=... -DUNINSTALL=... -P install_test.cmake
# Installs the build, stripped, into PREFIX and checks what arrives: the
# program without its symbol table, which runs and names VERSION; the manual
# page, which man finds and renders without a warning; the copyright and the
# changelog. Then removes it again with the uninstall script. The install
# is of the one component, so the build's install_manifest.txt (the user's own
# install, which the uninstall target removes) stays as it was.

set(work "${PREFIX}.work")
file(REMOVE_RECURSE "${PREFIX}" "${work}")
file(MAKE_DIRECTORY "${work}")
set(user_manifest "${BUILD_DIR}/install_manifest.txt")
set(user_manifest_before "")
if(EXISTS "${user_manifest}")
  file(READ "${user_manifest}" user_manifest_before)
endif()

# DESTDIR, if the caller has one, would put the files elsewhere.
set(no_destdir "${CMAKE_COMMAND}" -E env --unset=DESTDIR)
execute_process(COMMAND ${no_destdir} "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component spiegel
                        --strip
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
# The component's manifest is this test's: it moves out of the build.
set(manifest "${work}/install_manifest.txt")
file(RENAME "${BUILD_DIR}/install_manifest_spiegel.txt" "${manifest}")

set(user_manifest_after "")
if(EXISTS "${user_manifest}")
  file(READ "${user_manifest}" user_manifest_after)
endif()
if(NOT user_manifest_after STREQUAL user_manifest_before)
  message(FATAL_ERROR "the test's install changed ${user_manifest}")
endif()

set(program "${PREFIX}/bin/spiegel")
set(page "${PREFIX}/share/man/man1/spiegel.1.gz")
set(expected_files "${program}" "${page}" "${PREFIX}/share/doc/spiegel/copyright"
                   "${PREFIX}/share/doc/spiegel/changelog.gz")
foreach(installed IN LISTS expected_files)
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(STRINGS "${manifest}" listed)
list(SORT listed)
list(SORT expected_files)
if(NOT listed STREQUAL expected_files)
  message(FATAL_ERROR "the manifest lists\n  ${listed}\nnot\n  ${expected_files}")
endif()

# --strip: the build's program has its symbol table, the installed one none.
if(READELF)
  execute_process(COMMAND "${READELF}" -S --wide "${BUILD_DIR}/spiegel" OUTPUT_VARIABLE built_sections)
  execute_process(COMMAND "${READELF}" -S --wide "${program}" OUTPUT_VARIABLE installed_sections)
  string(FIND "${built_sections}" ".symtab" built_symbols)
  string(FIND "${installed_sections}" ".symtab" installed_symbols)
  if(built_symbols EQUAL -1 OR NOT installed_symbols EQUAL -1)
    message(FATAL_ERROR "symbol table: build ${built_symbols}, installed ${installed_symbols} (-1: none)")
  endif()
endif()

# Without an argument and with nothing on standard input: the usage text,
# on standard error, with the version of project().
execute_process(COMMAND "${program}" INPUT_FILE /dev/null RESULT_VARIABLE result ERROR_VARIABLE output)
string(FIND "${output}" "Quelltext-Spiegel, V. ${VERSION}, " product)
string(FIND "${output}" "Syntax: spiegel <Dateiname>" usage)
if(NOT result EQUAL 1 OR product EQUAL -1 OR usage EQUAL -1)
  message(FATAL_ERROR "the installed program ended with ${result} and wrote:\n${output}")
endif()

find_program(MAN man)
if(MAN)
  set(environment MANWIDTH=80 LC_ALL=C.UTF-8 MANPATH=${PREFIX}/share/man)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${MAN}" -w spiegel
                  RESULT_VARIABLE result OUTPUT_VARIABLE found ERROR_VARIABLE errors)
  string(STRIP "${found}" found)
  if(NOT result EQUAL 0 OR NOT found STREQUAL page)
    message(FATAL_ERROR "man finds \"${found}\" for spiegel, not ${page}: ${errors}")
  endif()

  # Every groff warning (w), not only the default ones.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${MAN}" --warnings=w -l "${page}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -l ended with ${result} and warned:\n${warnings}")
  endif()
  foreach(expected "SPIEGEL(1)" "spiegel ${VERSION}" "ÜBERSICHT" "16379 Zeilen" "127 Zeichen" "(Standardeingabe)"
          "XDG_CONFIG_HOME" "RÜCKGABEWERT" "/MEM")
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the rendered page lacks \"${expected}\":\n${text}")
    endif()
  endforeach()
endif()

# Uninstall: every file the install listed is gone, and a second run finds
# nothing left to remove and still succeeds.
foreach(round 1 2)
  execute_process(COMMAND ${no_destdir} "${CMAKE_COMMAND}" -DMANIFEST=${manifest} -P "${UNINSTALL}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "uninstall (round ${round}) failed:\n${output}")
  endif()
endforeach()
foreach(installed IN LISTS expected_files)
  if(EXISTS "${installed}")
    message(FATAL_ERROR "still there after uninstall: ${installed}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}" "${work}")

if(NOT MAN)
  message("SKIPPED: no man to render the page (package man-db)")
endif()
