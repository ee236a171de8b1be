# The ALSA library from Debian (libasound2-dev; for the board libasound2-dev:armhf through
# multiarch). Defines the target alsa.
if(M52600_MULTIARCH)
  find_library(ALSA_LIBRARY NAMES libasound.so PATHS /usr/lib/${M52600_MULTIARCH}
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  # Only the alsa/ header folder is taken from the host's include folder (its headers are the
  # same on every architecture), so the cross compiler keeps its own C library headers.
  set(ALSA_INCLUDE_DIR ${CMAKE_BINARY_DIR}/alsa-include)
  file(MAKE_DIRECTORY ${ALSA_INCLUDE_DIR})
  file(CREATE_LINK /usr/include/alsa ${ALSA_INCLUDE_DIR}/alsa SYMBOLIC)
  # The multiarch library folder is not among the emulator's: the programs find it by run path.
  set(ALSA_RUNPATH /usr/lib/${M52600_MULTIARCH})
else()
  find_library(ALSA_LIBRARY NAMES asound REQUIRED)
  find_path(ALSA_INCLUDE_DIR alsa/asoundlib.h REQUIRED)
  set(ALSA_RUNPATH "")
endif()
add_library(alsa INTERFACE)
target_include_directories(alsa SYSTEM INTERFACE ${ALSA_INCLUDE_DIR})
target_link_libraries(alsa INTERFACE ${ALSA_LIBRARY} ${CMAKE_DL_LIBS})
if(ALSA_RUNPATH)
  target_link_options(alsa INTERFACE "LINKER:-rpath,${ALSA_RUNPATH}" "LINKER:-rpath-link,${ALSA_RUNPATH}")
endif()
