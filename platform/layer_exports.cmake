# Writes OUTPUT, the version script of a library of the layer: its C calls and globals, its
# global-namespace C++ functions (the Winsock calls), and those of its C++ names that the objects
# of another library of the layer (USING) call, so that library links against this one. Every other
# name stays inside the library.
# Usage: cmake -DNM=nm -DOUTPUT=file -DDEFINING="a.o;b.o" -DUSING="c.o;d.o" -P layer_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/object_symbols.cmake)
# Defined code and data; the weak template copies every object carries for itself stay out.
object_symbols(defined "${DEFINING}" defined "^_Z" "^[TDBR]$")
object_symbols(wanted "${USING}" undefined "^_Z" ".")

string(JOIN "\n" defined_text "" ${defined} "")
set(shared)
foreach(name ${wanted})
  string(FIND "${defined_text}" "\n${name}\n" at)
  if(at GREATER -1)
    list(APPEND shared ${name})
  endif()
endforeach()

set(text "/* Generated at build time from the layer's objects; do not edit. */\n{\n  global:\n")
string(APPEND text "    [A-Za-z]*;\n    _Z[0-9]*;\n")
foreach(name ${shared})
  string(APPEND text "    ${name};\n")
endforeach()
string(APPEND text "  local:\n    *;\n};\n")

file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
