/*
 * Copies a folder tree by recursion between CopyEntries, which sorts entries by kind, and
 * CopyFolder, which opens the matching pair of folders and goes down a level. Entries are opened
 * relative to folder descriptors, so the path text that is passed along serves only the printed
 * lines. A failed entry is reported and turns the result into -14, but its siblings are still
 * copied.
 */
#include "services/FolderCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Utility/FileUtil.h"

namespace {

constexpr int kDepthMax = 16;  // folders inside folders; deeper ones are not copied
constexpr size_t kChunk = 64 * 1024;

// Takes the error as an argument because a close or printf in between may change errno; callers
// that close first save it.
int Failed(const std::string& rksWhat, int nErr) {
  std::printf("[Copy] cannot copy %s: %s\n", rksWhat.c_str(), std::strerror(nErr));
  return -14;
}

// closedir closes its descriptor, so it gets a duplicate and nFolderFd stays open. The duplicate
// shares the read position, hence the rewinddir. The stream is closed before the entries are
// copied, so recursion does not hold one per level.
std::vector<std::string> Names(int nFolderFd) {
  std::vector<std::string> v;
  const int fd = dup(nFolderFd);
  DIR* pDir = fd < 0 ? nullptr : fdopendir(fd);
  if (!pDir) {
    if (fd >= 0) close(fd);
    return v;
  }
  rewinddir(pDir);
  while (const dirent* pEntry = readdir(pDir))
    if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0) v.push_back(pEntry->d_name);
  closedir(pDir);
  return v;
}

void KeepTimes(int fd, const struct stat& rkSource) {
  const timespec atTimes[2] = {rkSource.st_atim, rkSource.st_mtim};
  futimens(fd, atTimes);  // a file system without them (or without the bits) keeps its own
  // The mask removes the file type and keeps the permission, set-id and sticky bits.
  fchmod(fd, rkSource.st_mode & 07777);
}

bool WriteAll(int fd, const char* pc, size_t uCount) {
  while (uCount > 0) {
    const ssize_t n = write(fd, pc, uCount);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pc += n, uCount -= size_t(n);
  }
  return true;
}

// The file rksName into the target folder under its name, through a temporary file.
int CopyFile(int nFromFd, int nToFd, const std::string& rksName, const struct stat& rkSource, const std::string& rksShown) {
  // O_NOFOLLOW makes the open fail if the name has become a link since fstatat looked at it.
  const int fdIn = openat(nFromFd, rksName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fdIn < 0) return Failed(rksShown, errno);
  const std::string sTemporary = unfinishedWriteName();
  // O_EXCL refuses a name that already exists, and 0600 keeps the content private until the
  // source's bits are set.
  const int fdOut = openat(nToFd, sTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fdOut < 0) {
    const int nErr = errno;
    close(fdIn);
    return Failed(rksShown, nErr);
  }
  std::vector<char> vBuffer(kChunk);
  int nErr = 0;
  for (;;) {
    const ssize_t n = read(fdIn, vBuffer.data(), vBuffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) nErr = errno;
    if (n <= 0) break;
    if (!WriteAll(fdOut, vBuffer.data(), size_t(n))) {
      // A write that returns 0 need not set errno, so EIO stands in.
      nErr = errno ? errno : EIO;
      break;
    }
  }
  close(fdIn);
  // After the last write, which would change the modification time, and before fsync, so that
  // times and bits are flushed too.
  if (nErr == 0) KeepTimes(fdOut, rkSource);
  if (nErr == 0 && fsync(fdOut) != 0) nErr = errno;
  // close runs in every case, but its error counts only if there was none before.
  if (close(fdOut) != 0 && nErr == 0) nErr = errno;
  if (nErr == 0 && renameat(nToFd, sTemporary.c_str(), nToFd, rksName.c_str()) != 0) nErr = errno;
  if (nErr != 0) {
    unlinkat(nToFd, sTemporary.c_str(), 0);
    return Failed(rksShown, nErr);
  }
  return 0;
}

int CopyEntries(int nFromFd, int nToFd, const std::string& rksShown, int nDepth);

// The folder rksName and everything in it; its times once its entries are in.
int CopyFolder(int nFromFd, int nToFd, const std::string& rksName, const struct stat& rkSource, const std::string& rksShown,
               int nDepth) {
  // Entries of the top folder have depth 0, so folders at depths 0 to 15 are copied and one at
  // depth 16 is refused.
  if (nDepth >= kDepthMax) return Failed(rksShown, ELOOP);
  // A folder already there is merged into. 0700 lets entries be created even when the source
  // folder is read-only; its own bits follow at the end.
  if (mkdirat(nToFd, rksName.c_str(), 0700) != 0 && errno != EEXIST) return Failed(rksShown, errno);
  const int fdIn = openat(nFromFd, rksName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fdIn < 0) return Failed(rksShown, errno);
  const int fdOut = openat(nToFd, rksName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fdOut < 0) {
    const int nErr = errno;
    close(fdIn);
    return Failed(rksShown, nErr);
  }
  const int nResult = CopyEntries(fdIn, fdOut, rksShown + "/", nDepth + 1);
  // Creating entries changes the folder's modification time, so the times are set after them.
  KeepTimes(fdOut, rkSource);
  fsync(fdOut);
  close(fdIn);
  close(fdOut);
  return nResult;
}

int CopyEntries(int nFromFd, int nToFd, const std::string& rksShown, int nDepth) {
  int nResult = 0;
  for (const std::string& sName : Names(nFromFd)) {
    if (isUnfinishedWriteName(sName.c_str())) continue;  // an atomic write that was cut off
    const std::string sShown = rksShown + sName;
    struct stat st;
    // Without following, a link is seen as a link and ends in the skipping branch below.
    if (fstatat(nFromFd, sName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      nResult = Failed(sShown, errno);
    } else if (S_ISREG(st.st_mode)) {
      if (CopyFile(nFromFd, nToFd, sName, st, sShown) != 0) nResult = -14;
    } else if (S_ISDIR(st.st_mode)) {
      if (CopyFolder(nFromFd, nToFd, sName, st, sShown, nDepth) != 0) nResult = -14;
    } else {
      std::printf("[Copy] %s skipped: not a file or folder\n", sShown.c_str());
    }
  }
  // Makes the renames in this folder durable.
  fsync(nToFd);
  return nResult;
}

}  // namespace

int copyFolderEntries(int nFromFd, int nToFd, const std::string& rksShown) {
  if (nFromFd < 0 || nToFd < 0) return -14;
  const std::string sShown = rksShown.empty() || rksShown.back() == '/' ? rksShown : rksShown + "/";
  return CopyEntries(nFromFd, nToFd, sShown, 0);
}
