# Engine modules are OBJECT libraries: their objects are linked exactly once,
# into whatever program or library links them directly (the game library
# libgame.so, a module's test program, a benchmark), never into a shared
# library of their own. Every object is kept, so the static registrars in .cpp
# files (ENGINE_REGISTER) always run, and calls between modules are plain
# calls inside one binary.
#
# engine_module(<name> [DEPS targets...]): builds engine/<name>/*.cpp into the
# object library engine_<name>. DEPS lists the engine modules it builds on
# (engine_core, engine_render...) and outside libraries; the engine modules
# among them are also the only engine folders its sources may include
# (tests/structure checks the include lines against them).
function(engine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "engine/${name}: no sources yet, skipped")
    return()
  endif()
  add_library(engine_${name} OBJECT ${sources})
  target_include_directories(engine_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(engine_${name} PUBLIC ${ARG_DEPS})
  set(module_deps "")
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^engine_")
      list(APPEND module_deps ${dep})
    endif()
  endforeach()
  set_property(TARGET engine_${name} PROPERTY ENGINE_MODULE_DEPS ${module_deps})
  set_property(GLOBAL APPEND PROPERTY ENGINE_MODULES engine_${name})
  # "ui: core render": one line of the module graph for the include-graph test.
  string(REPLACE "engine_" "" dep_names "${module_deps}")
  string(REPLACE ";" " " dep_names "${dep_names}")
  set_property(GLOBAL APPEND_STRING PROPERTY ENGINE_MODULE_GRAPH "${name}: ${dep_names}\n")
endfunction()

# engine_module_closure(<out> <modules...>): the modules with every engine
# module they depend on, directly or not.
function(engine_module_closure out)
  set(todo ${ARGN})
  set(done "")
  while(todo)
    list(POP_FRONT todo module)
    if(module IN_LIST done)
      continue()
    endif()
    if(NOT TARGET ${module})
      message(FATAL_ERROR "${module} is not an engine module of this build (see ENGINE_SKIP)")
    endif()
    list(APPEND done ${module})
    get_target_property(deps ${module} ENGINE_MODULE_DEPS)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${done} PARENT_SCOPE)
endfunction()

# engine_link(<target> [PUBLIC|PRIVATE] <modules...>): links the objects of
# the modules and of everything they depend on into <target>. An object
# library's objects go only into the target that names it directly, so the
# whole closure is named here; targets linking <target> in turn get the usage
# requirements (include folders, outside libraries) but not the objects again.
function(engine_link target)
  set(scope PRIVATE)
  set(modules ${ARGN})
  list(GET modules 0 first)
  if(first STREQUAL "PUBLIC" OR first STREQUAL "PRIVATE")
    set(scope ${first})
    list(POP_FRONT modules)
  endif()
  engine_module_closure(all ${modules})
  target_link_libraries(${target} ${scope} ${all})
endfunction()
