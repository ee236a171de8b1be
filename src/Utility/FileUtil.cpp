/*
 * Reads whole files under a size cap and replaces files by writing a temporary one, syncing it and
 * renaming it over the target. The path and descriptor variants share ReadWhole for reading and
 * writeFileIn for writing, the latter working relative to an open folder so that the temporary
 * file, the rename and the final fsync all concern the same folder. Temporary names carry a token
 * of this process and a serial number; removeUnfinishedWrites uses the token to clear what other
 * runs left behind while sparing this process's own writes in progress.
 */
#include "Utility/FileUtil.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "Utility/PathRule.h"

namespace {

constexpr const char* kUnfinishedPrefix = ".m52600-part-";

// Sixteen hex digits drawn once per process (from the clock and the process id should the
// kernel's random source fail), and drawn again in a child that fork made: its writes are its own.
std::string RunToken() {
  static std::mutex s_oMutex;
  static pid_t s_nPid = 0;
  static std::string s_sToken;
  std::lock_guard<std::mutex> oLock(s_oMutex);
  if (s_nPid != getpid()) {
    s_nPid = getpid();
    uint64_t qw = 0;
    // GRND_NONBLOCK makes the call fail rather than wait when the random pool is not ready, as
    // early in start-up.
    if (getrandom(&qw, sizeof qw, GRND_NONBLOCK) != ssize_t(sizeof qw)) {
      timespec t{};
      clock_gettime(CLOCK_REALTIME, &t);
      qw = (uint64_t(t.tv_sec) << 32) ^ uint64_t(t.tv_nsec) ^ (uint64_t(s_nPid) << 16);
    }
    char sz[17];
    std::snprintf(sz, sizeof sz, "%016llx", static_cast<unsigned long long>(qw));
    s_sToken = sz;
  }
  return s_sToken;
}

const char* const kapszStepNames[FileWriteStep_Count] = {"create", "write", "fsync", "close", "rename",
                                                         "fsync folder"};

bool Fail(EFileWriteStep eStep, const std::string& sPath, int nErrno) {
  std::printf("[File] %s failed for %s: %s\n", kapszStepNames[eStep], sPath.c_str(), std::strerror(nErrno));
  return false;
}

// The folder part of path: "." for a bare name.
std::string Folder(const std::string& sPath) {
  const std::size_t uSlash = sPath.rfind('/');
  if (uSlash == std::string::npos) return ".";
  return uSlash == 0 ? "/" : sPath.substr(0, uSlash);
}

int CloseChecked(int fd) {
  // A failed close has released the descriptor all the same: never retry it.
  return close(fd) == 0 ? 0 : errno;
}

// The file of the descriptor read whole and closed.
EReadFileResult ReadWhole(int fd, std::string& rsText, std::size_t uMaxBytes) {
  // The descriptor is closed on each way out; a failed open arrives here as a negative one.
  if (fd < 0) return ReadFile_CannotOpen;
  struct stat tStat;
  if (fstat(fd, &tStat) != 0 || S_ISDIR(tStat.st_mode)) {
    close(fd);
    return ReadFile_CannotOpen;
  }
  // Only a regular file has a size to refuse by up front; for a pipe or device the check in the
  // loop has to do.
  if (S_ISREG(tStat.st_mode) && uint64_t(tStat.st_size) > uMaxBytes) {
    close(fd);
    return ReadFile_TooLarge;
  }
  char achBlock[8192];
  for (;;) {
    const ssize_t nRead = read(fd, achBlock, sizeof achBlock);
    if (nRead < 0) {
      if (errno == EINTR) continue;
      close(fd);
      rsText.clear();
      return ReadFile_CannotOpen;
    }
    if (nRead == 0) break;
    // The file may grow while it is read: the cap holds for what is read.
    if (rsText.size() + std::size_t(nRead) > uMaxBytes) {
      close(fd);
      rsText.clear();
      return ReadFile_TooLarge;
    }
    rsText.append(achBlock, std::size_t(nRead));
  }
  close(fd);
  return ReadFile_Ok;
}

}  // namespace

bool fileExists(const char* pszPath) {
  struct stat tStat;
  return pszPath && stat(pszPath, &tStat) == 0;
}

bool fileExists(const std::string& sPath) { return fileExists(sPath.c_str()); }

std::string readFileToString(const std::string& sPath) {
  std::string sText;
  // A failure leaves sText empty, so the caller cannot tell it from an empty file.
  readFileToString(sPath, sText, std::string().max_size());
  return sText;
}

EReadFileResult readFileToString(const std::string& sPath, std::string& rsText, std::size_t uMaxBytes) {
  rsText.clear();
  return ReadWhole(open(sPath.c_str(), O_RDONLY | O_CLOEXEC), rsText, uMaxBytes);
}

EReadFileResult readFileIn(int nFolderFd, const std::string& rksName, std::string& rsText, std::size_t uMaxBytes) {
  rsText.clear();
  // O_NOFOLLOW refuses a link as the last part of the name, which the path variant above would
  // follow.
  return ReadWhole(openat(nFolderFd, rksName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC), rsText, uMaxBytes);
}

// Returns 0 or the errno of the failed step, with the step in *peFailed when that is given. A
// failure up to the rename leaves the old file in place, but one in the last fsync is reported
// with the new file already there.
int writeFileIn(int nFolderFd, const std::string& rksName, const void* pkvData, std::size_t uSize,
                const std::string& rksShown, EFileWriteStep* peFailed) {
  const std::string sTemp = unfinishedWriteName();
  auto Failed = [&](EFileWriteStep eStep, int nErrno) {
    if (peFailed) *peFailed = eStep;
    Fail(eStep, rksShown, nErrno);
    return nErrno;
  };
  // O_EXCL fails on a name that exists, so no other writer's file is ever truncated.
  const int fd = openat(nFolderFd, sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Failed(FileWriteStep_Open, errno);

  // From here a failure removes the temporary file; the target has not been touched.
  auto Abandon = [&](EFileWriteStep eStep, int nErrno, bool bOpen) {
    // The caller passed errno by value, so these calls cannot change the one reported. After a
    // failed close bOpen is false, as the descriptor is gone already.
    if (bOpen) close(fd);
    unlinkat(nFolderFd, sTemp.c_str(), 0);
    return Failed(eStep, nErrno);
  };
  const char* pch = static_cast<const char*>(pkvData);
  std::size_t uLeft = uSize;
  while (uLeft > 0) {
    const ssize_t nWritten = write(fd, pch, uLeft);
    if (nWritten < 0) {
      if (errno == EINTR) continue;
      return Abandon(FileWriteStep_Write, errno, true);
    }
    pch += nWritten;
    uLeft -= std::size_t(nWritten);
  }
  if (fsync(fd) != 0) return Abandon(FileWriteStep_Sync, errno, true);
  const int nErr = CloseChecked(fd);
  if (nErr) return Abandon(FileWriteStep_Close, nErr, false);
  if (renameat(nFolderFd, sTemp.c_str(), nFolderFd, rksName.c_str()) != 0)
    return Abandon(FileWriteStep_Rename, errno, false);

  // The new file is in place; the folder's fsync makes the rename itself survive a power cut.
  if (fsync(nFolderFd) != 0) return Failed(FileWriteStep_SyncDir, errno);
  return 0;
}

bool writeStringToFile(const std::string& sPath, const std::string& sText) {
  // writeFileIn works inside an open folder, so the path is split: "/data/a.json" opens "/data"
  // and writes "a.json".
  const std::size_t uSlash = sPath.rfind('/');
  const std::string sName = uSlash == std::string::npos ? sPath : sPath.substr(uSlash + 1);
  const int fdFolder = open(Folder(sPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdFolder < 0) return Fail(FileWriteStep_Open, sPath, errno);
  const int nErr = writeFileIn(fdFolder, sName, sText.data(), sText.size(), sPath);
  close(fdFolder);
  return nErr == 0;
}

std::string unfinishedWriteName() {
  // Relaxed order is enough: only the uniqueness of the number matters, and fetch_add gives each
  // call its own.
  static std::atomic<unsigned> s_uSerial{0};
  return kUnfinishedPrefix + RunToken() + "-" + std::to_string(s_uSerial.fetch_add(1, std::memory_order_relaxed));
}

bool isUnfinishedWriteName(const char* pszName) {
  if (std::strncmp(pszName, kUnfinishedPrefix, std::strlen(kUnfinishedPrefix)) == 0) return true;
  // "NAME.tmpPID-N", as the writer of earlier versions named its files.
  const char* pszTmp = std::strstr(pszName, ".tmp");
  // This form needs a name before ".tmp" and digits on both sides of the dash: "set.json.tmp812-3"
  // matches, ".tmp812-3" and "set.json.tmp812-" do not.
  if (!pszTmp || pszTmp == pszName) return false;
  const char* p = pszTmp + 4;
  const char* pszDigits = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == pszDigits || *p != '-') return false;
  pszDigits = ++p;
  while (*p >= '0' && *p <= '9') ++p;
  return p != pszDigits && *p == 0;
}

int removeUnfinishedWrites(int nFolderFd) {
  const std::string sOwn = kUnfinishedPrefix + RunToken() + "-";
  int nRemoved = 0;
  for (const std::string& rk : folderEntries(nFolderFd)) {
    if (!isUnfinishedWriteName(rk.c_str()) || rk.compare(0, sOwn.size(), sOwn) == 0) continue;
    struct stat tStat;
    // Folders are left alone, and a link is judged and removed itself, not its target.
    if (fstatat(nFolderFd, rk.c_str(), &tStat, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(tStat.st_mode)) continue;
    if (unlinkat(nFolderFd, rk.c_str(), 0) == 0) ++nRemoved;
  }
  return nRemoved;
}
