/*
 * Reads and replaces whole text files under the board root. Each path goes through app::boardPath
 * first, and failures show only in the result, since nothing is printed. Calls of write for one
 * path must not overlap, because they share the same ".tmp" name.
 */
#include "services/CalibrationFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/BoardRoot.h"

namespace calibrationFiles {
namespace {
// One write may take fewer bytes than asked: of 10 bytes with 4 taken, the next call gets the
// other 6. An empty text succeeds without a call.
bool WriteAll(int nFd, const std::string& rks) {
  size_t uDone = 0;
  while (uDone < rks.size()) {
    const ssize_t n = ::write(nFd, rks.data() + uDone, rks.size() - uDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    uDone += size_t(n);
  }
  return true;
}
}  // namespace

bool exists(const char* pszBoardPath) {
  struct stat t;
  return ::stat(app::boardPath(pszBoardPath).c_str(), &t) == 0;
}

// A file that cannot be opened leaves rsText untouched; an error while reading leaves the part
// read so far in it.
bool read(const char* pszBoardPath, std::string& rsText) {
  FILE* pFile = std::fopen(app::boardPath(pszBoardPath).c_str(), "rbe");
  if (!pFile) return false;
  rsText.clear();
  char ach[4096];
  for (size_t n; (n = std::fread(ach, 1, sizeof ach, pFile)) > 0;) rsText.append(ach, n);
  const bool bOk = !std::ferror(pFile);
  std::fclose(pFile);
  return bOk;
}

bool write(const char* pszBoardPath, const std::string& rksText) {
  const std::string sPath = app::boardPath(pszBoardPath);
  const std::string sTemp = sPath + ".tmp";
  const int nFd = ::open(sTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (nFd < 0) return false;
  bool bOk = WriteAll(nFd, rksText) && ::fsync(nFd) == 0;
  // close stands first so that the descriptor is released even when bOk is already false.
  bOk = ::close(nFd) == 0 && bOk;
  if (bOk) bOk = ::rename(sTemp.c_str(), sPath.c_str()) == 0;
  if (!bOk) {
    ::unlink(sTemp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const std::string sFolder = sPath.substr(0, sPath.find_last_of('/') + 1);
  const int nDir = ::open(sFolder.empty() ? "." : sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (nDir >= 0) {
    ::fsync(nDir);
    ::close(nDir);
  }
  return true;
}

}  // namespace calibrationFiles
