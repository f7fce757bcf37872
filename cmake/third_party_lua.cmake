# Lua 5.1, luabind and the LuaSocket core, compiled from the Debian source
# packages that scripts/fetch_lua_sources.sh unpacks into third_party/, into
# one static copy of Lua that the engine links.
set(LUA_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/lua5.1/src)
set(LUABIND_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/luabind)
set(LUASOCKET_SOURCE_DIR ${PROJECT_SOURCE_DIR}/third_party/luasocket/src)
# Our patches to these sources: a new or changed one makes the build fetch and
# patch them afresh (the script does nothing while its stamp still matches).
file(GLOB lua_patches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/lua_patches/*.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lua_patches})
if(EXISTS ${PROJECT_SOURCE_DIR}/third_party/.complete)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fetch_lua_sources.sh RESULT_VARIABLE lua_fetch_failed)
  if(lua_fetch_failed)
    message(FATAL_ERROR "Lua sources could not be fetched and patched again: run scripts/setup.sh (make setup)")
  endif()
endif()
if(NOT EXISTS ${LUA_SOURCE_DIR}/lvm.c)
  message(FATAL_ERROR "Lua sources are missing: run scripts/setup.sh (make setup)")
endif()

file(GLOB lua_sources ${LUA_SOURCE_DIR}/l*.c)
list(REMOVE_ITEM lua_sources ${LUA_SOURCE_DIR}/lua.c ${LUA_SOURCE_DIR}/luac.c)
# Debian's packaging generates this header naming the multiarch folder.
set(lua_generated ${PROJECT_BINARY_DIR}/third_party/lua_generated)
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-multiarch OUTPUT_VARIABLE lua_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
# Written through configure_file so that an unchanged header keeps its time
# and a reconfigure does not rebuild the virtual machine.
file(CONFIGURE OUTPUT ${lua_generated}/lua5.1-deb-multiarch.h CONTENT "#define DEB_HOST_MULTIARCH \"${lua_multiarch}\"\n")
add_library(velmora_lua51 STATIC ${lua_sources})
target_include_directories(velmora_lua51 SYSTEM PUBLIC ${LUA_SOURCE_DIR} ${lua_generated})
target_compile_definitions(velmora_lua51 PRIVATE LUA_USE_LINUX)
target_compile_options(velmora_lua51 PRIVATE -w)
target_link_libraries(velmora_lua51 PUBLIC m dl)

# LuaSocket's core module (the "socket" table), Unix back end.
set(socket_files luasocket timeout buffer io auxiliar compat options inet except select tcp udp usocket)
list(TRANSFORM socket_files PREPEND ${LUASOCKET_SOURCE_DIR}/)
list(TRANSFORM socket_files APPEND .c)
add_library(velmora_luasocket STATIC ${socket_files})
target_compile_options(velmora_luasocket PRIVATE -w)
target_link_libraries(velmora_luasocket PUBLIC velmora_lua51)

# luabind: its build only generates an options header, which we write empty.
file(GLOB luabind_sources ${LUABIND_SOURCE_DIR}/src/*.cpp)
set(luabind_generated ${PROJECT_BINARY_DIR}/third_party/luabind_generated)
file(MAKE_DIRECTORY ${luabind_generated}/luabind)
file(CONFIGURE OUTPUT ${luabind_generated}/luabind/build_information.hpp CONTENT "#pragma once\n")
add_library(velmora_luabind STATIC ${luabind_sources})
target_include_directories(velmora_luabind SYSTEM PUBLIC ${LUABIND_SOURCE_DIR} ${luabind_generated})
target_compile_definitions(velmora_luabind PUBLIC LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS)
target_compile_options(velmora_luabind PRIVATE -w)
target_link_libraries(velmora_luabind PUBLIC velmora_lua51)

# Their sources define the same file-local names: never batch them together.
set_target_properties(velmora_lua51 velmora_luasocket velmora_luabind PROPERTIES UNITY_BUILD OFF)
