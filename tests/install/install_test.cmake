# cmake -DBUILD_DIR=... -DPREFIX=... -P install_test.cmake
# Installs the build into PREFIX and checks what arrives: the program, which
# runs, and the manual page, which man finds and renders without a warning.

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(program "${PREFIX}/bin/spiegel")
set(page "${PREFIX}/share/man/man1/spiegel.1")
foreach(installed "${program}" "${page}")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# Without an argument and with nothing on standard input: the usage text,
# on standard error.
execute_process(COMMAND "${program}" INPUT_FILE /dev/null RESULT_VARIABLE result ERROR_VARIABLE output)
string(FIND "${output}" "Syntax: spiegel <Dateiname>" usage)
if(NOT result EQUAL 1 OR usage EQUAL -1)
  message(FATAL_ERROR "the installed program ended with ${result} and wrote:\n${output}")
endif()

find_program(MAN man)
if(NOT MAN)
  message("SKIPPED: no man to render the page (package man-db)")
  return()
endif()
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
foreach(expected "SPIEGEL(1)" "ÜBERSICHT" "16379 Zeilen" "127 Zeichen" "(Standardeingabe)" "XDG_CONFIG_HOME"
        "RÜCKGABEWERT" "/MEM")
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the rendered page lacks \"${expected}\":\n${text}")
  endif()
endforeach()
