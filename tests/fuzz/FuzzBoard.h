#pragma once
// A board folder of a harness's own in /dev/shm (files there cost no disk writes), made once
// and removed when the process ends; it becomes the board root.
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "app/BoardRoot.h"

namespace fuzz {

// The folder, or "" when it cannot be made.
inline const std::string& fuzzBoardRoot(const char* pszName) {
  // Never destroyed: the removal at the end still reads it.
  static const std::string* s_psRoot = [pszName] {
    std::string* ps = new std::string(std::string("/dev/shm/m52600-fuzz-") + pszName + "XXXXXX");
    if (!mkdtemp(&(*ps)[0])) {
      ps->clear();
      return ps;
    }
    app::setBoardRoot(ps->c_str());
    std::atexit([] { std::system(("rm -rf '" + *s_psRoot + "'").c_str()); });
    return ps;
  }();
  return *s_psRoot;
}

}  // namespace fuzz
