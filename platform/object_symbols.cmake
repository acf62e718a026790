# object_symbols(<result> <objects> <defined|undefined> <name-regex> <type-regex>)
#
# Sets <result> to the sorted external symbol names of the object files (a list) that are defined
# (or undefined) there, whose names match <name-regex> and whose nm type letters match
# <type-regex>. NM names the nm program. Used by the scripts that list what the layer's libraries
# forward and export.
function(object_symbols result objects which name_regex type_regex)
  execute_process(COMMAND ${NM} --${which}-only --extern-only --format=posix ${objects}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${objects}")
  endif()
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]* [A-Za-z] " lines "${symbols}")
  set(names)
  foreach(line ${lines})
    string(REGEX REPLACE "^\n?([A-Za-z0-9_]+) ([A-Za-z]) $" "\\1;\\2" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 type)
    if(name MATCHES "${name_regex}" AND type MATCHES "${type_regex}")
      list(APPEND names ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${result} ${names} PARENT_SCOPE)
endfunction()
