# vek_add_tests(<module-name> <tests-dir> LIBS <libs...> [INCLUDES <dirs...>])
#
# Every *_test.cpp under <tests-dir> (in any room below it) becomes its own test program <module-name>_<file> in build/bin, so one
# file that does not build yet never holds back the others; each GoogleTest case is its own ctest test.
# Files under <tests-dir>/support/ are compiled once and linked into every test program of the module.
function(vek_add_tests module dir)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(FILTER test_sources EXCLUDE REGEX "/support/")
  file(GLOB support_sources CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  set(link_libs ${ARG_LIBS} vektestsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(support_sources)
    set(support ${module}_test_support)
    add_library(${support} OBJECT ${support_sources})
    target_include_directories(${support} PRIVATE ${dir} ${ARG_INCLUDES})
    target_link_libraries(${support} PRIVATE ${link_libs})
    list(APPEND link_libs ${support})
  endif()
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${module}_${stem})
    add_executable(${target} ${source})
    target_include_directories(${target} PRIVATE ${dir} ${ARG_INCLUDES})
    target_link_libraries(${target} PRIVATE ${link_libs})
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
