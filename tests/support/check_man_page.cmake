# Formats the manual page with every groff warning enabled, where any
# output fails, and checks that it names the project's version.
execute_process(COMMAND "${GROFF}" -man -ww -z "${PAGE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "groff reports on ${PAGE} (status ${status}):\n${out}${err}")
endif()
file(STRINGS "${PAGE}" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"ZRDCONV ${VERSION}\"")
  message(FATAL_ERROR "${PAGE} does not name version ${VERSION}: ${title}")
endif()
