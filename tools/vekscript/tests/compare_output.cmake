# Runs TOOL on INPUT and fails unless its standard output equals the file EXPECTED.
execute_process(COMMAND ${TOOL} ${INPUT} OUTPUT_VARIABLE actual RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vekscript exited with ${status}")
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs:\n--- expected\n${expected}--- actual\n${actual}")
endif()
