#include "Utility/FileUtil.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<FileWriteFaultHook> g_pfnFaultHook{nullptr};

const char* const kapszStepNames[FileWriteStep_Count] = {"create", "write", "fsync", "close", "rename",
                                                         "fsync folder"};

// The seam's errno for the step, 0 to go on.
int InjectedFault(EFileWriteStep eStep) {
  const FileWriteFaultHook pfnHook = g_pfnFaultHook.load(std::memory_order_acquire);
  return pfnHook ? pfnHook(eStep) : 0;
}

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

}  // namespace

bool fileExists(const char* pszPath) {
  struct stat tStat;
  return pszPath && stat(pszPath, &tStat) == 0;
}

bool fileExists(const std::string& sPath) { return fileExists(sPath.c_str()); }

std::string readFileToString(const std::string& sPath) {
  std::string sText;
  readFileToString(sPath, sText, std::string().max_size());
  return sText;
}

EReadFileResult readFileToString(const std::string& sPath, std::string& rsText, std::size_t uMaxBytes) {
  rsText.clear();
  const int fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadFile_CannotOpen;
  struct stat tStat;
  if (fstat(fd, &tStat) != 0 || S_ISDIR(tStat.st_mode)) {
    close(fd);
    return ReadFile_CannotOpen;
  }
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

bool writeStringToFile(const std::string& sPath, const std::string& sText) {
  // Beside the target, so that the rename stays on one file system; the process id keeps two
  // writers of one file (two threads or two processes) off each other's temporary file.
  static std::atomic<unsigned> s_uSerial{0};
  const std::string sTemp = sPath + ".tmp" + std::to_string(getpid()) + "-" +
                            std::to_string(s_uSerial.fetch_add(1, std::memory_order_relaxed));
  int nErr = InjectedFault(FileWriteStep_Open);
  const int fd = nErr ? -1 : open(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(FileWriteStep_Open, sTemp, nErr ? nErr : errno);

  // From here a failure removes the temporary file; the target has not been touched.
  auto Abandon = [&](EFileWriteStep eStep, int nErrno, bool bOpen) {
    if (bOpen) close(fd);
    unlink(sTemp.c_str());
    return Fail(eStep, sPath, nErrno);
  };
  const char* pch = sText.data();
  std::size_t uLeft = sText.size();
  do {
    nErr = InjectedFault(FileWriteStep_Write);
    if (nErr) return Abandon(FileWriteStep_Write, nErr, true);
    if (uLeft == 0) break;
    const ssize_t nWritten = write(fd, pch, uLeft);
    if (nWritten < 0) {
      if (errno == EINTR) continue;
      return Abandon(FileWriteStep_Write, errno, true);
    }
    pch += nWritten;
    uLeft -= std::size_t(nWritten);
  } while (uLeft > 0);
  nErr = InjectedFault(FileWriteStep_Sync);
  if (nErr || fsync(fd) != 0) return Abandon(FileWriteStep_Sync, nErr ? nErr : errno, true);
  nErr = InjectedFault(FileWriteStep_Close);
  if (nErr) return Abandon(FileWriteStep_Close, nErr, true);
  nErr = CloseChecked(fd);
  if (nErr) return Abandon(FileWriteStep_Close, nErr, false);
  nErr = InjectedFault(FileWriteStep_Rename);
  if (nErr || rename(sTemp.c_str(), sPath.c_str()) != 0) return Abandon(FileWriteStep_Rename, nErr ? nErr : errno, false);

  // The new file is in place; the folder's fsync makes the rename itself survive a power cut.
  nErr = InjectedFault(FileWriteStep_SyncDir);
  if (nErr) return Fail(FileWriteStep_SyncDir, sPath, nErr);
  const std::string sFolder = Folder(sPath);
  const int fdFolder = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdFolder < 0) return Fail(FileWriteStep_SyncDir, sPath, errno);
  const bool bSynced = fsync(fdFolder) == 0;
  nErr = errno;
  close(fdFolder);
  return bSynced ? true : Fail(FileWriteStep_SyncDir, sPath, nErr);
}

void setFileWriteFaultHook(FileWriteFaultHook pfnHook) { g_pfnFaultHook.store(pfnHook, std::memory_order_release); }
