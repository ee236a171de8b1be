# libzip from Debian (libzip-dev; for the board libzip-dev:armhf through multiarch): the update
# container is opened in-process. Debian ships only the shared library, so the board needs
# libzip.so.4 beside the program. Defines the target libzip.
if(M52600_MULTIARCH)
  find_library(ZIP_LIBRARY NAMES libzip.so PATHS /usr/lib/${M52600_MULTIARCH} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(ZIP_RUNPATH /usr/lib/${M52600_MULTIARCH})
else()
  find_library(ZIP_LIBRARY NAMES zip REQUIRED)
  set(ZIP_RUNPATH "")
endif()
# Only the library's own headers, so the cross compiler keeps its own C library headers.
set(ZIP_INCLUDE_DIR ${CMAKE_BINARY_DIR}/zip-include)
file(MAKE_DIRECTORY ${ZIP_INCLUDE_DIR})
foreach(header zip.h zipconf.h)
  file(CREATE_LINK /usr/include/${header} ${ZIP_INCLUDE_DIR}/${header} SYMBOLIC)
endforeach()
add_library(libzip INTERFACE)
target_include_directories(libzip SYSTEM INTERFACE ${ZIP_INCLUDE_DIR})
target_link_libraries(libzip INTERFACE ${ZIP_LIBRARY})
if(ZIP_RUNPATH)
  target_link_options(libzip INTERFACE "LINKER:-rpath,${ZIP_RUNPATH}" "LINKER:-rpath-link,${ZIP_RUNPATH}")
endif()
