# Helpers shared by every folder's CMakeLists.

# A module file or script-engine library: "<name>.so" with no "lib" prefix, beside the host.
function(tovra_no_prefix target)
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

# One GoogleTest program per source file; each test of it becomes a CTest test.
# tovra_add_gtests(<prefix> <folder-with-test_*.cpp> LIBS <libs...> [LABELS <labels...>])
function(tovra_add_gtests prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/test_*.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    set(target "${prefix}_${name}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      TOVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TOVRA_BINARY_DIR="${TOVRA_OUTPUT_DIR}")
    gtest_discover_tests(${target} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
  endforeach()
endfunction()
