# Regenerates one sample map and compares it with the committed file.
execute_process(COMMAND "${GENERATOR}" "${KIND}" "${ACTUAL}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zrdmap ${KIND} failed with ${status}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${EXPECTED}" "${ACTUAL}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} differs from what 'zrdmap ${KIND}' writes")
endif()
