# Fixtures of the GUI framework's tests, built beside them: the test theme (its scripts copied,
# its pictures made from pictures.txt), the test control module and the test plug-in.
set(gui_fixture_source ${CMAKE_CURRENT_LIST_DIR})
set(VEK_GUI_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/gui CACHE INTERNAL "GUI test theme folder")
set(gui_fixture_stamp ${VEK_GUI_FIXTURES}/theme.stamp)
find_program(VEK_PYTHON python3 REQUIRED)
file(GLOB_RECURSE gui_theme_files CONFIGURE_DEPENDS ${gui_fixture_source}/theme/*)
add_custom_command(OUTPUT ${gui_fixture_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VEK_GUI_FIXTURES}/Themes
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${gui_fixture_source}/theme/Test ${VEK_GUI_FIXTURES}/Themes/Test
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${gui_fixture_source}/theme/Default ${VEK_GUI_FIXTURES}/Themes/Default
  COMMAND ${VEK_PYTHON} ${gui_fixture_source}/theme/make_theme.py ${gui_fixture_source}/theme/pictures.txt ${VEK_GUI_FIXTURES}/Themes
  COMMAND ${CMAKE_COMMAND} -E touch ${gui_fixture_stamp}
  DEPENDS ${gui_theme_files}
  COMMENT "Making the GUI test theme")
add_custom_target(gui_test_theme ALL DEPENDS ${gui_fixture_stamp})

foreach(module vektestctrl:control_module vektestplug:plugin)
  string(REPLACE ":" ";" parts ${module})
  list(GET parts 0 name)
  list(GET parts 1 file)
  add_library(${name} MODULE ${gui_fixture_source}/modules/${file}.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE vekapi)
  vek_export_c_only(${name})
endforeach()

file(GLOB_RECURSE gui_tests CONFIGURE_DEPENDS ${gui_fixture_source}/*_test.cpp)
foreach(source ${gui_tests})
  get_filename_component(stem ${source} NAME_WE)
  add_dependencies(framework_gui_${stem} gui_test_theme vektestctrl vektestplug)
endforeach()
foreach(support framework_gui_test_support framework_gui_internal_test_support)
  if(TARGET ${support})
    target_compile_definitions(${support} PRIVATE VEK_GUI_FIXTURES="${VEK_GUI_FIXTURES}")
  endif()
endforeach()
