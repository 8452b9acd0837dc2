# engine_module(<name> [DEPS targets...]): builds engine/<name>/*.cpp into the
# shared library engine_<name> and adds it to the aggregate `engine` target.
function(engine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "engine/${name}: no sources yet, skipped")
    return()
  endif()
  add_library(engine_${name} SHARED ${sources})
  target_include_directories(engine_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(engine_${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ENGINE_MODULES engine_${name})
endfunction()
