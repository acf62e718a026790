# Writes OUTPUT: one line `VEK_UI_FORWARD(index, name)` for every C function the objects (OBJECTS)
# define, for a file of forwarders to include (base/ui_forwarders.cpp for the Qt half,
# testing/hook_forwarders.cpp for the window test hooks). C++ names (_Z...) stay out: what the
# core needs of the Qt half in C++ goes through its hook tables.
# Usage: cmake -DNM=nm -DOUTPUT=file -DOBJECTS="a.o;b.o" -P ui_forwarders.cmake
include(${CMAKE_CURRENT_LIST_DIR}/object_symbols.cmake)
object_symbols(names "${OBJECTS}" defined "^[^_]|^_[^Z]" "^T$")

set(text "// Generated at build time from the objects of a library of the layer; do not edit.\n")
set(index 0)
foreach(name ${names})
  string(APPEND text "VEK_UI_FORWARD(${index}, ${name})\n")
  math(EXPR index "${index} + 1")
endforeach()

# Rewritten only when the list changed, so the library relinks only then.
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
