# Writes OUTPUT: one line `VEK_FORWARD_C_FUNCTION(index, name)` for every C function the objects
# (OBJECTS) define, for a file of lazy forwarders to include: base/ui_forwarders.cpp forwards
# libplatform's calls to the Qt half, testing/hook_forwarders.cpp libvektest's calls to the window
# test hooks. C++ names (_Z...) stay out: what one library needs of another's C++ insides goes
# through its entry table (entry_tables/).
# Usage: cmake -DNM=nm -DOUTPUT=file -DOBJECTS="a.o;b.o" -P c_function_forwarders.cmake
include(${CMAKE_CURRENT_LIST_DIR}/object_symbols.cmake)
object_symbols(names "${OBJECTS}" defined "^[^_]|^_[^Z]" "^T$")

set(text "// Generated at build time from the objects of a library of the layer; do not edit.\n")
set(index 0)
foreach(name ${names})
  string(APPEND text "VEK_FORWARD_C_FUNCTION(${index}, ${name})\n")
  math(EXPR index "${index} + 1")
endforeach()

# Rewritten only when the list changed, so the library relinks only then.
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
