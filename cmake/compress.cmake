# cmake -DSOURCE=... -DOUTPUT=... -DGZIP=... [-DVERSION=...] -P compress.cmake
# Writes SOURCE to OUTPUT compressed with gzip -9n. With VERSION, the
# version in a manual page's .TH line becomes that one first.
file(READ "${SOURCE}" text)
if(DEFINED VERSION)
  string(REGEX REPLACE "(\n\\.TH [^\n]*\"spiegel )[^\"]*\"" "\\1${VERSION}\"" text "${text}")
endif()
get_filename_component(name "${OUTPUT}" NAME_WLE)
set(plain "${OUTPUT}.tmp/${name}")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND "${GZIP}" -9nc "${plain}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
file(REMOVE_RECURSE "${OUTPUT}.tmp")
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${plain} failed: ${result}")
endif()
