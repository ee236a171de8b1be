/*
 * Keeps one root folder for the process and builds paths under it. setBoardRoot checks a folder
 * and stores it only once every check has passed, so a refused call leaves the previous root in
 * place. boardPath puts that root in front of absolute paths, and enterPresetFolder uses the
 * result to change the working directory.
 */
#include "app/BoardRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {
namespace {
std::string g_sRoot;

bool IsShellSafe(const std::string& rks) {
  for (char c : rks) {
    const bool bOk = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '/' || c == '-';
    if (!bOk) return false;
  }
  return true;
}
}  // namespace

bool setBoardRoot(const char* pszFolder) {
  std::string s = pszFolder ? pszFolder : "";
  if (s.empty() || s[0] != '/') {
    std::printf("[Main] board root \"%s\" is not an absolute path\n", s.c_str());
    return false;
  }
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  // Trailing slashes are already gone: "/data/" has become "/data", while "///" has shrunk to "/"
  // and is refused here.
  if (s == "/") {
    std::printf("[Main] board root must not be \"/\"\n");
    return false;
  }
  if (!IsShellSafe(s)) {
    std::printf("[Main] board root \"%s\" holds characters other than A-Z a-z 0-9 . _ / -\n", s.c_str());
    return false;
  }
  struct stat tStat;
  if (stat(s.c_str(), &tStat) != 0 || !S_ISDIR(tStat.st_mode)) {
    std::printf("[Main] board root \"%s\" is not a folder\n", s.c_str());
    return false;
  }
  g_sRoot = s;
  return true;
}

const std::string& boardRoot() { return g_sRoot; }

// Joins without adding a separator, so the argument must start with '/' and must not be null.
// Before a root is set the path comes back unchanged.
std::string boardPath(const char* pszAbsolute) { return g_sRoot + pszAbsolute; }

bool enterPresetFolder() {
  const std::string sFolder = boardPath(kPresetFolder);
  if (chdir(sFolder.c_str()) != 0) {
    std::printf("[Main] cannot enter %s: %s\n", sFolder.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace app
