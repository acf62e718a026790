# vek_add_tests(<module-name> <tests-dir> LIBS <libs...> [INCLUDES <dirs...>])
#
# Every <tests-dir>/*_test.cpp becomes its own test program <module-name>_<file> in build/bin, so one
# file that does not build yet never holds back the others; each GoogleTest case is its own ctest test.
# Files under <tests-dir>/support/ are linked into every test program of the module.
function(vek_add_tests module dir)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${module}_${stem})
    add_executable(${target} ${source} ${support_sources})
    target_include_directories(${target} PRIVATE ${dir} ${ARG_INCLUDES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEK2_MSGBOX=auto"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
