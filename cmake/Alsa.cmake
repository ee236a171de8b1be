# ALSA's library from Debian (libasound2-dev; for the board libasound2-dev:armhf through
# multiarch, linked as a shared library: the emulator finds it through the toolchain's
# library path). Defines the target alsa.
if(M52600_MULTIARCH)
  find_library(ALSA_LIBRARY NAMES asound PATHS /usr/lib/${M52600_MULTIARCH}
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
else()
  find_library(ALSA_LIBRARY NAMES asound REQUIRED)
endif()
find_path(ALSA_INCLUDE_DIR alsa/asoundlib.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(alsa INTERFACE)
target_include_directories(alsa SYSTEM INTERFACE ${ALSA_INCLUDE_DIR})
target_link_libraries(alsa INTERFACE ${ALSA_LIBRARY})
