# Runs vekskin as a theme author would, in a folder of its own that is removed afterwards: the
# defines table, a window saved as a picture, and a bad theme folder refused with a clear line.
#   cmake -DTOOL=... -DTHEME=... -DWORK=... -P check_vekskin.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/runtime)
# A runtime folder of the check's own: without one Qt makes its own in the system's temporary folder.
file(CHMOD ${WORK}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)
set(ENV{VEK2_HOME} ${WORK})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{VEK2_MSGBOX} auto)

function(expect what)
  cmake_parse_arguments(ARG "" "CODE;MATCH" "ARGS" ${ARGN})
  execute_process(COMMAND ${TOOL} ${ARG_ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code EQUAL ARG_CODE OR NOT "${out}${err}" MATCHES "${ARG_MATCH}")
    file(REMOVE_RECURSE ${WORK})
    message(FATAL_ERROR "${what}: exit ${code}\n${out}${err}")
  endif()
endfunction()

expect("defines table" CODE 0 MATCH "499 +ST_ONLINE +ST_ONLINE +1 +30B040"
       ARGS --defines ${THEME})
expect("picture" CODE 0 MATCH "saved window Main of theme Test \\(180 x 260\\)"
       ARGS --png ${WORK}/main.png ${THEME} windows.vek Main)
if(NOT EXISTS ${WORK}/main.png)
  message(FATAL_ERROR "picture: no file")
endif()
expect("stretched" CODE 0 MATCH "\\(240 x 300\\)"
       ARGS --png ${WORK}/big.png --size 240x300 ${THEME} windows.vek Main)
expect("unknown window" CODE 1 MATCH "no window Nope in windows.vek of theme Test"
       ARGS --png ${WORK}/x.png ${THEME} windows.vek Nope)
expect("not a theme folder" CODE 1 MATCH "is not a theme folder" ARGS ${WORK} windows.vek Main)
expect("usage" CODE 2 MATCH "usage: vekskin" ARGS --size big ${THEME})
file(REMOVE_RECURSE ${WORK})
