# How modules declare their tests and seal their libraries: vek_add_tests and vek_export_c_only.
#
# vek_add_tests(<module-name> <tests-dir> LIBS <libs...> [INCLUDES <dirs...>]
#               [INTERNAL_TESTS <stems...> INTERNAL_LIBS <libs...>] [EXCLUDE <rooms...>])
#
# Every *_test.cpp under <tests-dir> (in any room below it) becomes its own test program <module-name>_<file> in build/bin, so one
# file that does not build yet never holds back the others; each GoogleTest case is its own ctest test.
# The rooms named in EXCLUDE are left to a vek_add_tests call of their own (tests of another build
# of the module).
# Files under <tests-dir>/support/ are compiled once and linked into every test program of the module.
# The shared libraries export their API only: a test that reaches a module's internals names its
# file's stem in INTERNAL_TESTS and links INTERNAL_LIBS (the module's objects) in place of LIBS.
function(vek_add_tests module dir)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;INTERNAL_TESTS;INTERNAL_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(FILTER test_sources EXCLUDE REGEX "/support/")
  foreach(room ${ARG_EXCLUDE})
    file(GLOB_RECURSE excluded CONFIGURE_DEPENDS ${dir}/${room}/*_test.cpp)
    if(excluded)
      list(REMOVE_ITEM test_sources ${excluded})
    endif()
  endforeach()
  file(GLOB support_sources CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  set(common_libs vektestsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # The layer's test hooks: libvektest, unless the tests link the whole layer, hooks included.
  set(hook_libs vektest)
  set(internal_hook_libs vektest)
  if(platform_internals IN_LIST ARG_INTERNAL_LIBS)
    set(internal_hook_libs)
  endif()
  # The module's helpers, compiled once for each set of libraries its tests link.
  set(support_libs)
  set(internal_support_libs)
  if(support_sources)
    add_library(${module}_test_support OBJECT ${support_sources})
    target_include_directories(${module}_test_support PRIVATE ${dir} ${ARG_INCLUDES})
    target_link_libraries(${module}_test_support PRIVATE ${ARG_LIBS} ${hook_libs} ${common_libs})
    set(support_libs ${module}_test_support)
    if(ARG_INTERNAL_TESTS)
      add_library(${module}_internal_test_support OBJECT ${support_sources})
      target_include_directories(${module}_internal_test_support PRIVATE ${dir} ${ARG_INCLUDES})
      target_link_libraries(${module}_internal_test_support PRIVATE ${ARG_INTERNAL_LIBS}
        ${internal_hook_libs} ${common_libs})
      set(internal_support_libs ${module}_internal_test_support)
    endif()
  endif()
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${module}_${stem})
    add_executable(${target} ${source})
    target_include_directories(${target} PRIVATE ${dir} ${ARG_INCLUDES})
    if(stem IN_LIST ARG_INTERNAL_TESTS)
      target_link_libraries(${target} PRIVATE ${ARG_INTERNAL_LIBS} ${internal_hook_libs} ${common_libs}
        ${internal_support_libs})
    else()
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${hook_libs} ${common_libs} ${support_libs})
    endif()
    # Each property takes one value here: the discovery step splits a list value into separate
    # arguments, so a second variable in ENVIRONMENT would never reach the test. Tests keep to a
    # window session of their own, so that programs run side by side never see each other.
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 ENVIRONMENT_MODIFICATION "VEK2_SESSION=set:none"
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES)
  endforeach()
endfunction()

# vek_export_c_only(<shared-library-or-module>)
#
# Exports the library's C calls and globals only; its C++ insides stay inside.
set(VEK_C_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/c_exports.map)
function(vek_export_c_only target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VEK_C_EXPORTS})
  target_link_options(${target} PRIVATE -Wl,--version-script=${VEK_C_EXPORTS})
endfunction()
