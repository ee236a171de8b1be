# The application's layers in src/ as targets (cmake/Layers.cmake, docs/layers.md): each an
# OBJECT library of the .cpp files it owns, whose includes are checked before it compiles. The
# tone generator and the effects processor are libraries of their own (src/tonegen,
# src/audio/fx); their checks are added once they exist (m52600_check_library_layers).
#
# Include roots: <layer>_public is a layer's public roots (public/ in each of its folders) and,
# through its links, those of the layers it uses; <layer>_private adds the layer's private
# root, build/<tree>/layers/include/<layer>/, one symbolic link per folder of the layer (and
# per header it owns in another layer's folder). src/ itself is on no layer's path, so another
# layer's private header is not found at all.
#
# "program_layers" is the program without main.cpp, the tone generator and the effects
# processor: the objects of every layer below with the public roots. "app" is the same for the
# tests, fuzz harnesses and benchmarks, which test internals: with "app_headers" they see src/
# and every public root.
foreach(layer ${M52600_APP_LAYERS})
  add_library(${layer}_public INTERFACE)
  m52600_public_roots(${layer} roots)
  foreach(root ${roots})
    target_include_directories(${layer}_public INTERFACE ${CMAKE_SOURCE_DIR}/${root})
  endforeach()
  foreach(used ${M52600_LAYER_${layer}_USES})
    if(used STREQUAL "public")
      target_link_libraries(${layer}_public INTERFACE engine_public)
    else()
      target_link_libraries(${layer}_public INTERFACE ${used}_public)
    endif()
  endforeach()

  set(farm ${CMAKE_BINARY_DIR}/layers/include/${layer})
  file(REMOVE_RECURSE ${farm})
  file(MAKE_DIRECTORY ${farm})
  set(linked ${M52600_LAYER_${layer}_DIRS})
  foreach(file ${M52600_LAYER_${layer}_FILES})
    if(file MATCHES "\\.h$")
      list(APPEND linked ${file})
    endif()
  endforeach()
  foreach(path ${linked})
    string(REGEX REPLACE "^src/" "" name ${path})
    get_filename_component(parent ${farm}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${farm}/${name} SYMBOLIC)
  endforeach()
  add_library(${layer}_private INTERFACE)
  target_include_directories(${layer}_private INTERFACE ${farm})
  target_link_libraries(${layer}_private INTERFACE ${layer}_public)
endforeach()

add_library(app_headers INTERFACE)
target_include_directories(app_headers INTERFACE ${CMAKE_SOURCE_DIR}/src)
foreach(layer ${M52600_APP_LAYERS})
  target_link_libraries(app_headers INTERFACE ${layer}_public)
endforeach()

set(M52600_SRC_OBJECT_LAYERS utility uicore audio appcore services ui apicommands root)

file(GLOB_RECURSE M52600_SRC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
foreach(path ${M52600_SRC_SOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
  m52600_owner(${rel} owner)
  if(NOT rel STREQUAL "src/app/main.cpp")
    list(APPEND M52600_SRC_${owner}_SOURCES ${path})
  endif()
endforeach()

add_library(program_layers INTERFACE)
set(M52600_SCOPE INTERFACE)
foreach(layer ${M52600_SRC_OBJECT_LAYERS})
  if(NOT M52600_SRC_${layer}_SOURCES)
    continue()  # a layer without sources yet
  endif()
  add_library(${layer} OBJECT ${M52600_SRC_${layer}_SOURCES})
  target_link_libraries(${layer} PRIVATE ${layer}_private PUBLIC ${layer}_public lua53 alsa mpg123 sndfile libzip)
  m52600_layer_check(${layer})
  add_dependencies(${layer} ${layer}_layer_check)
  target_link_libraries(program_layers INTERFACE $<TARGET_OBJECTS:${layer}>)
endforeach()
add_library(app INTERFACE)
target_link_libraries(app INTERFACE program_layers app_headers)

# The checks of the tone generator's and the effects processor's libraries, and of the host
# tools (checked with every build, as nothing of the program's targets compiles them).
function(m52600_check_library_layers)
  m52600_layer_check(tonegen)
  add_dependencies(tonegen_data tonegen_layer_check)
  add_dependencies(tonegen tonegen_layer_check)
  m52600_layer_check(audiofx)
  add_dependencies(audiofx audiofx_layer_check)
  m52600_layer_check(tools ALL)
endfunction()

# "ninja layer-report" prints every include across a forbidden edge of the application's
# layers, checked afresh.
set(M52600_LAYER_REPORT_COMMANDS "")
foreach(layer ${M52600_SRC_LAYERS})
  list(APPEND M52600_LAYER_REPORT_COMMANDS
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DLAYER=${layer}
            -DSTAMP=${CMAKE_BINARY_DIR}/layers/report.stamp -DREPORT=${CMAKE_BINARY_DIR}/layers/${layer}.report
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
endforeach()
add_custom_target(layer-report ${M52600_LAYER_REPORT_COMMANDS} VERBATIM)
