# Writes OUTPUT: one line `VEK_UI_FORWARD(index, name)` for every C function the Qt half's objects
# (OBJECTS) define, for base/ui_forwarders.cpp to turn into forwarders. C++ names (_Z...) stay out:
# what the core needs of the Qt half in C++ goes through its hook tables.
# Usage: cmake -DNM=nm -DOUTPUT=file -DOBJECTS="a.o;b.o" -P ui_forwarders.cmake
execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${OBJECTS}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read the Qt half's objects")
endif()

string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]* T " lines "${symbols}")
set(names)
foreach(line ${lines})
  string(REGEX REPLACE "^\n?([A-Za-z0-9_]+) T $" "\\1" name "${line}")
  if(NOT name MATCHES "^_Z")
    list(APPEND names ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

set(text "// Generated at build time from the Qt half's objects; do not edit.\n")
set(index 0)
foreach(name ${names})
  string(APPEND text "VEK_UI_FORWARD(${index}, ${name})\n")
  math(EXPR index "${index} + 1")
endforeach()

# Rewritten only when the list changed, so libplatform relinks only then.
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
