// The user songs: files of the song folder, the list file, the current song, new songs saved
// under the next free number. The list file is replaced atomically (writeStringToFile); only
// "UserSong_" files of the song folder are ever removed.
#include "app/sequencer/UserSongs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "Utility/FileUtil.h"
#include "Utility/PathRule.h"
#include "app/BoardRoot.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/sequencer/SongSequencer.h"

namespace api {
namespace sequencer {

namespace {

constexpr const char* kPrefix = "UserSong_";
constexpr size_t kPrefixLength = 9;

bool startsWith(const std::string& s, const char* pszPrefix) { return s.compare(0, std::strlen(pszPrefix), pszPrefix) == 0; }

std::string readFile(const char* pszPath) {
  std::ifstream oIn(pszPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>());
}

// The song folder, opened beneath the data folder without following a link; made when asked.
int openSongFolder(bool bCreate) {
  return openFolderBeneath(app::boardPath(kBoardDataFolder), "rec", bCreate);
}

// The list file anew from the folder, in directory order; nothing when the folder does not open.
void writeListFromFolder() {
  const int nFolder = openSongFolder(false);
  if (nFolder < 0) return;
  std::string sText;
  for (const std::string& rk : folderEntries(nFolder))
    if (startsWith(rk, kPrefix)) sText += rk + ":" + kSongFolder + rk + "\n";
  ::close(nFolder);
  writeStringToFile(kSongListFile, sText);
}

// The number after the prefix, or -1 when there is none or it does not fit 32 bits.
long songNumberOf(const std::string& sName) {
  if (!startsWith(sName, kPrefix) || sName.size() == kPrefixLength) return -1;
  const std::string sDigits = sName.substr(kPrefixLength);
  if (sDigits.find_first_not_of("0123456789") != std::string::npos || sDigits.size() > 10) return -1;
  const long long n = std::strtoll(sDigits.c_str(), nullptr, 10);
  return n > 2147483646 ? -1 : long(n);
}

// The name of a song of ours that a list line's path names: the path resolved by the path rule
// ends in the song folder itself, as "UserSong_..."; "" otherwise.
std::string userSongName(const std::string& sPath) {
  const PathScope tScope{app::boardRoot(), kBoardDataFolder, {kBoardSongFolder}, "[Seq] delete:"};
  ResolvedPath tResolved;
  if (!resolveInScope(sPath.c_str(), tScope, tResolved)) return std::string();
  const std::string& rks = tResolved.inFolder;
  return startsWith(rks, kPrefix) && rks.find('/') == std::string::npos && rks.size() > kPrefixLength ? rks : std::string();
}

// A song a save of earlier versions left half written: "UserSong_N.tmp".
bool isUnfinishedSong(const std::string& sName) {
  return startsWith(sName, kPrefix) && sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".tmp") == 0;
}

}  // namespace

SUserSongs& userSongs() {
  static SUserSongs s_t;
  return s_t;
}

std::mutex& userSongsMutex() {
  static std::mutex s_o;
  return s_o;
}

void resetUserSongs() {
  SUserSongs& rt = userSongs();
  {
    std::lock_guard<std::mutex> oLock(userSongsMutex());
    rt.list = FileList{};
    rt.current = 0;
    rt.currentName.clear();
    rt.currentPath.clear();
    rt.nextNumber = 1;
  }
  rt.loadAllowed.store(false);
}

int nextSongNumber() { return userSongs().nextNumber; }

void initializeSeqFolder() {
  const int nFolder = openSongFolder(true);
  if (nFolder < 0) {
    std::printf("[Seq] cannot make %s: %s\n", hostPath(kSongFolder).c_str(), std::strerror(errno));
  } else {
    // Half-written songs and lists of a save that was killed never count as songs.
    removeUnfinishedWrites(nFolder);
    const int nListFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nListFolder >= 0) {
      removeUnfinishedWrites(nListFolder);
      ::close(nListFolder);
    }
    for (const std::string& rk : folderEntries(nFolder))
      if (startsWith(rk, "YourSong_") || isUnfinishedSong(rk)) ::unlinkat(nFolder, rk.c_str(), 0);
    ::close(nFolder);
  }
  writeListFromFolder();
}

void rebuildSongList() { writeListFromFolder(); }

int getSeqFileList() {
  SUserSongs& rt = userSongs();
  FileList vList;  // read aside, then swapped in under the lock
  int nNext = 0;
  std::ifstream oIn(kSongListFile);
  std::string sLine;
  int nLines = 0;
  while (std::getline(oIn, sLine)) {
    ++nLines;
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    const size_t uColon = sLine.find(':');
    SeqFileListItem t;
    t.fileName = sLine.substr(0, uColon);
    t.filePath = uColon == std::string::npos ? std::string() : sLine.substr(uColon + 1);
    const long n = songNumberOf(t.fileName);
    if (n >= 0 && n + 1 > nNext) nNext = int(n + 1);
    vList.push_back(t);
  }
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  rt.list.swap(vList);
  if (nNext > rt.nextNumber) rt.nextNumber = nNext;
  return nLines > 0 ? 1 : 0;
}

int getSeqFileListSize() {
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  return int(userSongs().list.size());
}

bool copySongInfo(int index, SeqFileListItem& out) {
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  const SUserSongs& rt = userSongs();
  if (index < 0 || size_t(index) >= rt.list.size()) return false;
  out = rt.list[size_t(index)];
  return true;
}

SeqFileListItem* getSongInfo(int index) {
  SUserSongs& rt = userSongs();
  if (index < 0 || size_t(index) >= rt.list.size()) return nullptr;
  return &rt.list[size_t(index)];
}

int setCurrentSeqSongNumber(int index) {
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  SUserSongs& rt = userSongs();
  if (index < 0 || size_t(index) >= rt.list.size()) return 0;
  rt.current = index;
  rt.currentName = rt.list[size_t(index)].fileName;
  rt.currentPath = rt.list[size_t(index)].filePath;
  rt.loadAllowed.store(true);
  return 1;
}

int getCurrentSeqSongNumber() {
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  return userSongs().current;
}
std::string getCurrentSeqSongName() {
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  return userSongs().currentName;
}
std::string getCurrentSeqSongPath() {
  std::lock_guard<std::mutex> oGuard(userSongsMutex());
  return userSongs().currentPath;
}
bool isUserSongMax() { return getSeqFileListSize() >= kMaxUserSongs; }

void deleteSong(int index) {
  SeqFileListItem tItem;
  if (!copySongInfo(index, tItem)) return;
  const std::string& sPath = tItem.filePath;
  const std::string sName = userSongName(sPath);
  if (sName.empty()) {
    std::printf("[Seq] not a user song, not removed: %s\n", sPath.c_str());
    return;
  }
  const int nFolder = openSongFolder(false);
  const bool bRemoved = nFolder >= 0 && ::unlinkat(nFolder, sName.c_str(), 0) == 0;
  const int nErrno = errno;
  if (nFolder >= 0) ::close(nFolder);
  if (!bRemoved) {
    std::printf("[Seq] cannot remove %s: %s\n", sPath.c_str(), std::strerror(nErrno));
    return;
  }
  writeListFromFolder();
  getSeqFileList();
}

int saveRawSequence(bool asNew) {
  SUserSongs& rt = userSongs();
  if (!asNew) {
    const std::string sCurrent = getCurrentSeqSongPath();
    if (sCurrent.empty()) return -ENOENT;
    return saveSmf(sCurrent.c_str());
  }
  if (isUserSongMax()) return kListFull;
  int nNumber;
  {
    std::lock_guard<std::mutex> oGuard(userSongsMutex());
    nNumber = rt.nextNumber;
  }
  const std::string sName = kPrefix + std::to_string(nNumber);
  const std::string sPath = kSongFolder + sName;
  const int nSaved = saveSmf(sPath.c_str());
  if (nSaved != 0) return nSaved;  // nothing listed, the number stays free
  std::string sList = readFile(kSongListFile);
  if (!sList.empty() && sList.back() != '\n') sList += '\n';
  if (!writeStringToFile(kSongListFile, sList + sName + ":" + sPath + "\n")) {
    ::unlink(hostPath(sPath.c_str()).c_str());
    return -EIO;
  }
  {
    std::lock_guard<std::mutex> oGuard(userSongsMutex());
    ++rt.nextNumber;
  }
  getSeqFileList();
  setCurrentSeqSongNumber(getSeqFileListSize() - 1);
  app::sequencer::sequencerPeers().selectSong(getDemoSongCount() + getSeqFileListSize() - 1);
  return 0;
}

}  // namespace sequencer
}  // namespace api
