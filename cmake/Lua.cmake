# Lua 5.3 from Debian (liblua5.3-dev; for the board liblua5.3-dev:armhf through multiarch).
# The C build: errors are raised by longjmp. Defines the target lua53.
if(M52600_MULTIARCH)
  # The board's library is linked statically, so nothing needs finding under qemu-arm.
  find_library(LUA53_LIBRARY NAMES liblua5.3.a PATHS /usr/lib/${M52600_MULTIARCH}
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  # luaconf.h includes the multiarch header; only that one file is taken from the
  # multiarch include folder, so the cross compiler keeps its own C library headers.
  set(LUA53_MULTIARCH_DIR ${CMAKE_BINARY_DIR}/lua53-multiarch)
  configure_file(/usr/include/${M52600_MULTIARCH}/lua5.3-deb-multiarch.h
                 ${LUA53_MULTIARCH_DIR}/lua5.3-deb-multiarch.h COPYONLY)
else()
  find_library(LUA53_LIBRARY NAMES lua5.3 REQUIRED)
  set(LUA53_MULTIARCH_DIR "")
endif()
find_path(LUA53_INCLUDE_DIR lua.hpp PATHS /usr/include/lua5.3 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(lua53 INTERFACE)
target_include_directories(lua53 SYSTEM INTERFACE ${LUA53_INCLUDE_DIR} ${LUA53_MULTIARCH_DIR})
target_link_libraries(lua53 INTERFACE ${LUA53_LIBRARY} m ${CMAKE_DL_LIBS})
