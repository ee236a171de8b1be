/*
 * Maps a path to one of a scope's allowed folders, then opens, lists and empties folders by
 * descriptor. resolveInScope works on names: it follows links by hand under the scope's root and
 * splits the result into the allowed folder and the rest below it. The openResolved functions then
 * walk that rest from the allowed folder without following links, so a link that appears there
 * between the two steps makes the open fail instead of leading elsewhere. The functions that open
 * or list a folder report failure through errno, which they keep across close.
 */
#include "Utility/PathRule.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__has_include)
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#endif

namespace {

// As the kernel counts them.
constexpr int kMaxLinks = 40;
// What a refusal shows of the path.
constexpr std::size_t kShownChars = 160;

std::atomic<bool> g_bOpenat2Allowed{true};

// Empty parts vanish: "/a//b/" gives a and b, as "a/b" does, so the caller must know whether the
// path was absolute.
std::vector<std::string> Components(const std::string& s) {
  std::vector<std::string> v;
  std::size_t uStart = 0;
  while (uStart <= s.size()) {
    std::size_t uEnd = s.find('/', uStart);
    if (uEnd == std::string::npos) uEnd = s.size();
    if (uEnd > uStart) v.push_back(s.substr(uStart, uEnd - uStart));
    uStart = uEnd + 1;
  }
  return v;
}

std::string Joined(const std::vector<std::string>& rkv) {
  std::string s;
  for (const std::string& rk : rkv) s += "/" + rk;
  return s.empty() ? "/" : s;
}

// The path as a refusal shows it: printable, and not too long.
std::string Shown(const char* psz) {
  std::string s;
  for (; *psz && s.size() < kShownChars; ++psz) s += (static_cast<unsigned char>(*psz) < 0x20 || *psz == 0x7F) ? '?' : *psz;
  if (*psz) s += "...";
  return s;
}

// The absolute board path with every link, "." and ".." resolved. Components below the first
// missing one are taken as they stand; a ".." below it is refused (there is nothing to climb).
bool ResolveLinks(const std::string& rksRoot, const std::string& rksBoard, std::string& rsOut, const char*& rpszWhy) {
  std::vector<std::string> vTodo = Components(rksBoard);
  std::vector<std::string> vDone;
  // Reversed so that the next part is at the back, where a link's target can be put in front of
  // what is left. With /a/cur linked to "../b", "/a/cur/x" drops cur, then ".." drops a, and b and
  // x follow: "/b/x".
  std::reverse(vTodo.begin(), vTodo.end());
  int nLinks = 0;
  bool bMissing = false;
  while (!vTodo.empty()) {
    const std::string sPart = vTodo.back();
    vTodo.pop_back();
    if (sPart == ".") continue;
    if (sPart == "..") {
      if (bMissing) return rpszWhy = "it climbs out of a missing folder", false;
      if (!vDone.empty()) vDone.pop_back();  // ".." of "/" is "/"
      continue;
    }
    if (sPart.size() > NAME_MAX) return rpszWhy = "a name in it is too long", false;
    vDone.push_back(sPart);
    if (bMissing) continue;
    // The parts before this one are resolved already, so of the board path only the last part can
    // still be a link.
    const std::string sHost = rksRoot + Joined(vDone);
    struct stat tStat;
    if (lstat(sHost.c_str(), &tStat) != 0) {
      bMissing = true;
      continue;
    }
    if (!S_ISLNK(tStat.st_mode)) {
      if (!S_ISDIR(tStat.st_mode) && !vTodo.empty()) return rpszWhy = "a part of it is not a folder", false;
      continue;
    }
    if (++nLinks > kMaxLinks) return rpszWhy = "too many links", false;
    char achTarget[PATH_MAX];
    const ssize_t n = readlink(sHost.c_str(), achTarget, sizeof achTarget - 1);
    if (n <= 0) return rpszWhy = "a link in it cannot be read", false;
    const std::string sTarget(achTarget, std::size_t(n));
    vDone.pop_back();
    // An absolute target starts again at the board's root, not the host's: under root "/mnt" a
    // link to "/data" leads to "/mnt/data".
    if (sTarget[0] == '/') vDone.clear();
    std::vector<std::string> vTarget = Components(sTarget);
    vTodo.insert(vTodo.end(), vTarget.rbegin(), vTarget.rend());
  }
  rsOut = Joined(vDone);
  return true;
}

// A shared prefix is not enough: "/data2/x" begins with "/data" but lies outside it, so a slash or
// the end must follow.
bool Within(const std::string& rksPath, const std::string& rksFolder) {
  if (rksFolder == "/") return true;
  return rksPath.compare(0, rksFolder.size(), rksFolder) == 0 &&
         (rksPath.size() == rksFolder.size() || rksPath[rksFolder.size()] == '/');
}

std::string FolderList(const std::vector<std::string>& rkv) {
  std::string s;
  for (std::size_t i = 0; i < rkv.size(); ++i) s += (i == 0 ? "" : i + 1 == rkv.size() ? " and " : ", ") + rkv[i];
  return s;
}

bool Refuse(const PathScope& rk, const char* pszPath, const char* pszWhy) {
  std::printf("%s %s refused: %s\n", rk.area, Shown(pszPath).c_str(), pszWhy);
  return false;
}

// openat2 beneath the folder without links; -2 when the kernel (or an emulator) lacks it.
int Openat2Beneath(int nFolderFd, const std::string& rksRelative) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
  if (!g_bOpenat2Allowed.load(std::memory_order_relaxed)) return -2;
  open_how tHow{};
  tHow.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  tHow.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long nFd = syscall(SYS_openat2, nFolderFd, rksRelative.c_str(), &tHow, sizeof tHow);
  if (nFd >= 0) return int(nFd);
  // The call is missing, blocked or does not know these arguments, so the caller falls back to its
  // own walk; any other errno is a real answer about the path.
  if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG) return -2;
  return -1;
#else
  (void)nFolderFd;
  (void)rksRelative;
  return -2;
#endif
}

bool RemoveEntry(int nFolderFd, const char* pszName, int nDepth);

bool EmptyFolder(int nFolderFd, int nDepth) {
  if (nDepth > kMaxFolderDepth) {
    errno = ELOOP;
    return false;
  }
  // folderEntries returns an empty list both for an empty folder and for a failure; errno tells
  // which.
  errno = 0;
  const std::vector<std::string> vNames = folderEntries(nFolderFd);
  if (vNames.empty() && errno != 0) return false;
  bool bAll = true;
  // RemoveEntry stands before bAll, so one entry that stays does not keep the rest from being
  // tried.
  for (const std::string& rk : vNames) bAll = RemoveEntry(nFolderFd, rk.c_str(), nDepth) && bAll;
  return bAll;
}

// An entry that is already gone counts as removed, and a link is unlinked itself, its target
// untouched. EmptyFolder calls back here one level deeper for each folder.
bool RemoveEntry(int nFolderFd, const char* pszName, int nDepth) {
  struct stat tStat;
  if (fstatat(nFolderFd, pszName, &tStat, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(tStat.st_mode)) return unlinkat(nFolderFd, pszName, 0) == 0 || errno == ENOENT;
  const int nFd = openat(nFolderFd, pszName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (nFd < 0) return false;
  const bool bEmptied = EmptyFolder(nFd, nDepth + 1);
  close(nFd);
  return bEmptied && unlinkat(nFolderFd, pszName, AT_REMOVEDIR) == 0;
}

}  // namespace

// rt is filled only on success. The first folder that holds the path wins, so the order of
// rk.folders counts where they overlap.
bool resolveInScope(const char* pszPath, const PathScope& rk, ResolvedPath& rt) {
  if (!pszPath || !*pszPath) return Refuse(rk, "", "no path");
  if (std::strlen(pszPath) >= PATH_MAX) return Refuse(rk, pszPath, "too long");
  const std::string sBoard = pszPath[0] == '/' ? std::string(pszPath) : rk.base + "/" + pszPath;
  const char* pszWhy = "";
  std::string sResolved;
  if (!ResolveLinks(rk.root, sBoard, sResolved, pszWhy)) return Refuse(rk, pszPath, pszWhy);
  for (std::size_t i = 0; i < rk.folders.size(); ++i) {
    std::string sFolder;
    // The allowed folder is resolved too, since a link in it would make its name differ from the
    // resolved path.
    if (rk.folders[i].empty() || !ResolveLinks(rk.root, rk.folders[i], sFolder, pszWhy) || !Within(sResolved, sFolder)) continue;
    rt.board = sResolved;
    rt.host = rk.root + sResolved;
    rt.folder = i;
    rt.folderHost = rk.root + sFolder;
    // With folder "/data", "/data/sets/a" leaves "sets/a" and "/data" itself leaves nothing; "/"
    // has no further slash to skip.
    rt.inFolder = sResolved.size() > sFolder.size() ? sResolved.substr(sFolder == "/" ? 1 : sFolder.size() + 1) : std::string();
    return true;
  }
  const std::string sWhy = "outside " + FolderList(rk.folders);
  return Refuse(rk, pszPath, sWhy.c_str());
}

// The result is a descriptor of the caller's own, even for an empty path, where nBaseFd is
// duplicated; nBaseFd stays open.
int openFolderBelow(int nBaseFd, const std::string& rksRelative, bool bCreate) {
  const std::vector<std::string> vParts = Components(rksRelative);
  if (vParts.size() > std::size_t(kMaxFolderDepth)) {
    errno = ELOOP;
    return -1;
  }
  for (const std::string& rk : vParts)
    if (rk == "." || rk == "..") {
      errno = EINVAL;
      return -1;
    }
  if (vParts.empty()) return fcntl(nBaseFd, F_DUPFD_CLOEXEC, 0);
  // openat2 settles the whole path in one call but makes no folders here, so creating takes the
  // walk below.
  if (!bCreate) {
    const int nBeneath = Openat2Beneath(nBaseFd, rksRelative);
    if (nBeneath != -2) return nBeneath;
  }
  int nFd = nBaseFd;
  for (const std::string& rk : vParts) {
    int nNext = openat(nFd, rk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nNext < 0 && errno == ENOENT && bCreate) {
      // EEXIST means someone else made the folder in between; the second open decides whether it
      // will do.
      if (mkdirat(nFd, rk.c_str(), 0755) == 0 || errno == EEXIST)
        nNext = openat(nFd, rk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    int nErrno = errno;
    // O_NOFOLLOW with O_DIRECTORY reports a link as ENOTDIR: say what it is.
    struct stat tStat;
    if (nNext < 0 && nErrno == ENOTDIR && fstatat(nFd, rk.c_str(), &tStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(tStat.st_mode))
      nErrno = ELOOP;
    if (nFd != nBaseFd) close(nFd);
    errno = nErrno;
    if (nNext < 0) return -1;
    nFd = nNext;
  }
  return nFd;
}

// Makes the trusted folder and its parents where they are missing, as "mkdir -p" does.
void MakeTrusted(const std::string& rks) {
  for (std::size_t u = 1; u <= rks.size(); ++u)
    if (u == rks.size() || rks[u] == '/') mkdir(rks.substr(0, u).c_str(), 0755);
}

int openFolderBeneath(const std::string& rksBase, const std::string& rksRelative, bool bCreate) {
  const char* pszBase = rksBase.empty() ? "/" : rksBase.c_str();
  // Unlike the parts below it, the base is opened with links followed.
  int nBase = open(pszBase, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (nBase < 0 && errno == ENOENT && bCreate) {
    MakeTrusted(rksBase);
    nBase = open(pszBase, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (nBase < 0) return -1;
  const int nFd = openFolderBelow(nBase, rksRelative, bCreate);
  const int nErrno = errno;
  close(nBase);
  errno = nErrno;
  return nFd;
}

std::string resolvedName(const ResolvedPath& rk) {
  const std::size_t uSlash = rk.inFolder.rfind('/');
  return uSlash == std::string::npos ? rk.inFolder : rk.inFolder.substr(uSlash + 1);
}

int openResolvedFolder(const ResolvedPath& rk, bool bCreate) { return openFolderBeneath(rk.folderHost, rk.inFolder, bCreate); }

// For an entry directly in the allowed folder the rest is empty, which opens that folder itself.
int openResolvedParent(const ResolvedPath& rk, bool bCreate) {
  const std::size_t uSlash = rk.inFolder.rfind('/');
  return openFolderBeneath(rk.folderHost, uSlash == std::string::npos ? std::string() : rk.inFolder.substr(0, uSlash), bCreate);
}

std::vector<std::string> folderEntries(int nFolderFd) {
  std::vector<std::string> v;
  // closedir closes the descriptor it was given, so the listing works on a copy and the caller's
  // stays open.
  const int nCopy = fcntl(nFolderFd, F_DUPFD_CLOEXEC, 0);
  DIR* pDir = nCopy >= 0 ? fdopendir(nCopy) : nullptr;
  if (!pDir) {
    const int nErrno = errno;
    if (nCopy >= 0) close(nCopy);
    errno = nErrno;
    return v;
  }
  // The copy shares the folder's read position: an earlier listing may have left it at the end.
  rewinddir(pDir);
  while (const dirent* pkEntry = readdir(pDir))
    if (std::strcmp(pkEntry->d_name, ".") != 0 && std::strcmp(pkEntry->d_name, "..") != 0) v.emplace_back(pkEntry->d_name);
  closedir(pDir);
  errno = 0;
  return v;
}

bool removeEntryAt(int nFolderFd, const char* pszName) { return RemoveEntry(nFolderFd, pszName, 0); }
bool emptyFolderAt(int nFolderFd) { return EmptyFolder(nFolderFd, 0); }

void setOpenat2Allowed(bool bAllowed) { g_bOpenat2Allowed.store(bAllowed, std::memory_order_relaxed); }
