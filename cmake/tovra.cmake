# Helpers shared by every folder's CMakeLists.

# Where the host's own test modules are built (names that match no module-file pattern).
set(TOVRA_HOST_TEST_PLUGIN_DIR "${CMAKE_BINARY_DIR}/host-test-plugins")

# A module file or script-engine library: "<name>.so" with no "lib" prefix, beside the host.
function(tovra_no_prefix target)
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

# One GoogleTest program per source file; each test of it becomes a CTest test.
# tovra_add_gtests(<prefix> <folder-with-test_*.cpp> LIBS <libs...> [LABELS <labels...>] [ENVIRONMENT <VAR=value>])
# ENVIRONMENT sets one variable for every test (for settings a library reads when it is loaded).
function(tovra_add_gtests prefix dir)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "LIBS;LABELS" ${ARGN})
  set(extra_properties "")
  if(ARG_ENVIRONMENT)
    set(extra_properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/test_*.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    set(target "${prefix}_${name}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      TOVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TOVRA_BINARY_DIR="${TOVRA_OUTPUT_DIR}")
    gtest_discover_tests(${target} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}" ${extra_properties})
  endforeach()
endfunction()

# A script module in both flavours: tovrajs-<name>.so (release) and tovrajs-<name>-dbg.so, each
# built against the matching binding-layer flavour (Duktape with debugger support for "-dbg"), no
# "lib" prefix, in the output directory beside the host, finding its neighbours through $ORIGIN.
# Every module but the core one also links the matching core module, whose exported prototype
# holders give the core objects it pushes their script prototypes. DIRECTORY builds both files
# there instead, out of the host's sight, for modules that only tests load (TOVJS_MODULE_PATH).
# The release flavour of a module built beside the host joins the target "runtime".
# Modules link with -z defs: a symbol the module uses but no linked library defines (a block of the
# walk declared but instantiated nowhere, a library left out) fails the link, naming the symbol,
# instead of the host's start-up. Clang's sanitizers keep their runtime in the executable, so a
# clang sanitizer tree leaves their symbols to the host and links modules without it.
# tovra_add_module(<name> SOURCES <sources...> [LIBS <libs linked by both flavours...>] [DIRECTORY <dir>])
function(tovra_add_module name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "tovra_add_module(${name}): no SOURCES")
  endif()
  foreach(flavour IN ITEMS "" "-dbg")
    set(target "tovrajs-${name}${flavour}")
    add_library(${target} SHARED ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE tovra-duk${flavour} tovra-tovjs tovra-core-sp-shared ${ARG_LIBS})
    if(NOT name STREQUAL "core")
      target_link_libraries(${target} PRIVATE tovrajs-core${flavour})
    endif()
    if(ARG_DIRECTORY)
      set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "${ARG_DIRECTORY}" BUILD_RPATH "\$ORIGIN;${TOVRA_OUTPUT_DIR}")
    else()
      set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${TOVRA_OUTPUT_DIR}" BUILD_RPATH "\$ORIGIN")
      if(flavour STREQUAL "")
        set_property(GLOBAL APPEND PROPERTY TOVRA_RUNTIME_MODULES ${target})
      endif()
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "")
    if(NOT (TOVRA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
      target_link_options(${target} PRIVATE "LINKER:-z,defs")
    endif()
  endforeach()
endfunction()

# A libFuzzer program, built only in a TOVRA_FUZZ tree. Its seed corpus is the folder
# fuzz/corpus/<name> beside its source; tools/fuzz.sh reads both from fuzzers.txt in the tree.
# tovra_add_fuzzer(<name> <source> LIBS <libs...>)
function(tovra_add_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT TOVRA_FUZZ)
    return()
  endif()
  add_executable(${name} "${source}")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  file(APPEND "${CMAKE_BINARY_DIR}/fuzzers.txt" "${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}\n")
endfunction()

# A script suite's project directory put together in the build tree: each file copied into <dir>
# when it changes. DEPENDS names targets that make some of the files.
# tovra_add_script_suite(<target> <dir> FILES <paths...> [DEPENDS <targets...>])
function(tovra_add_script_suite target dir)
  cmake_parse_arguments(ARG "" "" "FILES;DEPENDS" ${ARGN})
  set(outputs "")
  foreach(source IN LISTS ARG_FILES)
    get_filename_component(name "${source}" NAME)
    add_custom_command(OUTPUT "${dir}/${name}"
      COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${dir}/${name}" DEPENDS "${source}" ${ARG_DEPENDS})
    list(APPEND outputs "${dir}/${name}")
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
