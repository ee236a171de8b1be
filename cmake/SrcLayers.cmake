# The application's layers in src/ as targets (cmake/Layers.cmake, docs/layers.md): each an
# OBJECT library of the .cpp files it owns, whose includes are checked before it compiles. The
# tone generator and the effects processor are libraries of their own (src/tonegen,
# src/audio/fx); their checks are added once they exist (m52600_check_library_layers).
#
# "app" is the program without main.cpp, the tone generator and the effects processor: the
# objects of every layer below, which tests, fuzz harnesses and benchmarks link.
set(M52600_SRC_OBJECT_LAYERS utility uicore audio appcore services ui apicommands root)

file(GLOB_RECURSE M52600_SRC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
foreach(path ${M52600_SRC_SOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
  m52600_owner(${rel} owner)
  if(NOT rel STREQUAL "src/app/main.cpp")
    list(APPEND M52600_SRC_${owner}_SOURCES ${path})
  endif()
endforeach()

add_library(app INTERFACE)
set(M52600_SCOPE INTERFACE)
foreach(layer ${M52600_SRC_OBJECT_LAYERS})
  if(NOT M52600_SRC_${layer}_SOURCES)
    continue()  # a layer without sources yet
  endif()
  add_library(${layer} OBJECT ${M52600_SRC_${layer}_SOURCES})
  target_include_directories(${layer} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${layer} PUBLIC engine_public lua53 alsa mpg123 sndfile libzip)
  m52600_layer_check(${layer})
  add_dependencies(${layer} ${layer}_layer_check)
  target_link_libraries(app INTERFACE $<TARGET_OBJECTS:${layer}>)
endforeach()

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
