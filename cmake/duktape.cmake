# Builds the script engine from the source Debian's duktape-dev ships, compiled as C++
# so that script errors unwind native frames as exceptions. Two flavours: a release one and
# one with the debugger protocol. duktape.c includes "duk_config.h" with quotes, so each
# flavour gets its own copy of all three files with the configuration lines rewritten. The
# library's one source is duk/engine/duktape_unit.cpp, which includes the copied duktape.c and
# adds the functions that reach the engine's internals (duk/engine/finalizers.h).

set(DUKTAPE_SOURCE_DIR "/usr/share/duktape" CACHE PATH "Where duktape-dev puts duktape.c")
foreach(f duktape.c duktape.h duk_config.h)
  if(NOT EXISTS "${DUKTAPE_SOURCE_DIR}/${f}")
    message(FATAL_ERROR "${DUKTAPE_SOURCE_DIR}/${f} is missing: install duktape-dev (tools/setup.sh)")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/duktape_version.cmake")

# Rewrites one line of a duk_config.h text, '#undef NAME' to '#define NAME' (enable) or back
# (disable); fails when the line is absent.
function(duktape_set text_var name from to)
  set(text "${${text_var}}")
  string(FIND "${text}" "#${from} ${name}\n" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "duk_config.h: line '#${from} ${name}' not found")
  endif()
  string(REPLACE "#${from} ${name}\n" "#${to} ${name}\n" text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(add_duktape target)
  cmake_parse_arguments(ARG "" "" "ENABLE;DISABLE" ${ARGN})
  set(dir "${CMAKE_BINARY_DIR}/duktape/${target}")
  file(READ "${DUKTAPE_SOURCE_DIR}/duk_config.h" config)
  foreach(name IN LISTS ARG_ENABLE)
    duktape_set(config ${name} undef define)
  endforeach()
  foreach(name IN LISTS ARG_DISABLE)
    duktape_set(config ${name} define undef)
  endforeach()
  file(CONFIGURE OUTPUT "${dir}/duk_config.h" CONTENT "${config}" @ONLY)
  configure_file("${DUKTAPE_SOURCE_DIR}/duktape.h" "${dir}/duktape.h" COPYONLY)
  configure_file("${DUKTAPE_SOURCE_DIR}/duktape.c" "${dir}/duktape.c" COPYONLY)
  add_library(${target} SHARED "${CMAKE_SOURCE_DIR}/duk/engine/duktape_unit.cpp")
  target_include_directories(${target} SYSTEM PUBLIC "${dir}")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
  # Duktape's own sources are not ours to warn about; it offsets null pointers by zero on purpose.
  target_compile_options(${target} PRIVATE -w)
  if(TOVRA_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=pointer-overflow)
  endif()
endfunction()

add_duktape(tovrajs-duktape ENABLE DUK_USE_CPP_EXCEPTIONS)
# The debug flavour sends no Throw notifications: the engine turns the thrown value into a string
# for each one, and at its C recursion limit (runaway recursion) that conversion throws again,
# which is notified again, until the C stack overflows and the host crashes.
add_duktape(tovrajs-duktape-dbg ENABLE DUK_USE_CPP_EXCEPTIONS DUK_USE_DEBUGGER_SUPPORT DUK_USE_INTERRUPT_COUNTER
            DISABLE DUK_USE_DEBUGGER_THROW_NOTIFY)

# duktape-dev also installs duktape.h and duk_config.h in the system include directory, where every
# target sees them. A target that includes duktape.h without linking one of the builds above (itself
# or through tovra-duk) would get those silently, and with them a configuration without C++
# exceptions: script errors would longjmp over native frames. Every target therefore searches a folder of two headers that
# stop the compilation with that advice, after its own include directories (compile options follow
# them on the compiler's command line, so a linked copy above still wins) and before the system's.
add_compile_options("SHELL:-isystem ${CMAKE_SOURCE_DIR}/cmake/system_duktape_guard")
