# Stops the build when Debian's duktape.c is not the version that duk/engine/duktape_unit.cpp is
# written for. The unit reaches into the engine's heap structure, which changes between versions
# without notice: another version must stop here rather than compile against fields that mean
# something else. The unit checks DUK_VERSION again as it compiles. Also runs on its own:
#   cmake -DDUKTAPE_SOURCE_DIR=<dir> -P cmake/duktape_version.cmake
set(DUKTAPE_VERSION_WRITTEN_FOR "2.7.0")
file(STRINGS "${DUKTAPE_SOURCE_DIR}/duktape.c" duktape_banner LIMIT_COUNT 1 REGEX "distributable for Duktape ")
string(REGEX MATCH "distributable for Duktape ([0-9][0-9.]*[0-9])" found "${duktape_banner}")
if(NOT CMAKE_MATCH_1 STREQUAL DUKTAPE_VERSION_WRITTEN_FOR)
  set(found "${CMAKE_MATCH_1}")
  if(found STREQUAL "")
    set(found "of no version it names")
  else()
    set(found "Duktape ${found}")
  endif()
  message(FATAL_ERROR "${DUKTAPE_SOURCE_DIR}/duktape.c is ${found}, but duk/engine/duktape_unit.cpp is "
                      "written for Duktape ${DUKTAPE_VERSION_WRITTEN_FOR} (it reaches into the engine's heap): "
                      "build with that version's duktape.c, or check the unit against this one")
endif()
