#include "services/UserDataFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "Utility/FileUtil.h"
#include "Utility/PathRule.h"
#include "app/BoardRoot.h"

namespace {

constexpr const char* kSongFolder = "/home/root/tmp/rec";
constexpr const char* kUserSongPrefix = "UserSong_";
constexpr const char* kPresetSetListFolder = "/home/root/tmp/Preset_SetList";
constexpr const char* kSetListFolder = "/home/root/tmp/SetList";
constexpr const char* kSettingFile = "/home/root/tmp/settingData2.json";
constexpr const char* kSettingFileName = "settingData2.json";
constexpr int kSetListNumbers = 98;

std::atomic<uint8_t> g_byFactoryResetDone{0};

// The folders of the data folder the reset and the start-up work in, opened beneath it without
// following a link.
int OpenDataFolder(const char* pszRelative, bool bCreate) {
  return openFolderBeneath(app::boardPath(kBoardDataFolder), pszRelative, bCreate);
}

// Removes the entry of the open folder; false (printed) when it could not.
bool Remove(int fdFolder, const std::string& sName, const std::string& sShown) {
  if (unlinkat(fdFolder, sName.c_str(), 0) == 0) return true;
  std::printf("[FactoryReset] cannot remove %s: %s\n", sShown.c_str(), std::strerror(errno));
  return false;
}

// Removes the files (not folders; a link counts as itself) of the song folder whose names begin
// with "UserSong_": how many could not be removed, and whether any went.
int RemoveUserSongs(bool& rbRemoved) {
  const int fdSongs = OpenDataFolder("rec", false);
  if (fdSongs < 0) return 0;
  int nFailed = 0;
  for (const std::string& rk : folderEntries(fdSongs)) {
    struct stat tStat;
    if (rk.compare(0, std::strlen(kUserSongPrefix), kUserSongPrefix) != 0 ||
        fstatat(fdSongs, rk.c_str(), &tStat, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(tStat.st_mode))
      continue;
    if (Remove(fdSongs, rk, app::boardPath(kSongFolder) + "/" + rk)) rbRemoved = true;
    else ++nFailed;
  }
  close(fdSongs);
  return nFailed;
}

}  // namespace

int copyPresetSetLists() {
  const int fdFrom = OpenDataFolder("Preset_SetList", false);
  if (fdFrom < 0) return 0;
  int nFailed = 0;
  bool bCopied = false;
  int fdTo = -1;
  for (int n = 1; n <= kSetListNumbers; ++n) {
    char achName[32];
    std::snprintf(achName, sizeof achName, "SetListData_%02d.json", n);
    struct stat tStat;
    if (fstatat(fdFrom, achName, &tStat, 0) != 0) continue;
    // The set lists' folder is made at start-up; a reset puts it back should it be gone.
    if (fdTo < 0) fdTo = OpenDataFolder("SetList", true);
    if (fdTo < 0) {
      std::printf("[FactoryReset] cannot restore %s: %s\n", achName, std::strerror(errno));
      ++nFailed;
      continue;
    }
    std::string sText;
    if (readFileIn(fdFrom, achName, sText, std::string().max_size()) != ReadFile_Ok) {
      std::printf("[FactoryReset] cannot read %s/%s\n", app::boardPath(kPresetSetListFolder).c_str(), achName);
      ++nFailed;
      continue;
    }
    if (writeFileIn(fdTo, achName, sText.data(), sText.size(), app::boardPath(kSetListFolder) + "/" + achName) != 0) {
      std::printf("[FactoryReset] cannot restore %s\n", achName);
      ++nFailed;
      continue;
    }
    bCopied = true;
  }
  close(fdFrom);
  if (fdTo >= 0) close(fdTo);
  if (bCopied) sync();
  return nFailed;
}

int factoryResetUserData() {
  bool bRemoved = false;
  int nFailed = RemoveUserSongs(bRemoved);
  if (bRemoved) sync();
  nFailed += copyPresetSetLists();
  const int fdData = OpenDataFolder("", false);
  struct stat tStat;
  if (fdData >= 0 && fstatat(fdData, kSettingFileName, &tStat, AT_SYMLINK_NOFOLLOW) == 0) {
    if (Remove(fdData, kSettingFileName, app::boardPath(kSettingFile))) sync();
    else ++nFailed;
  }
  if (fdData >= 0) close(fdData);
  if (nFailed) std::printf("[FactoryReset] %d step(s) failed\n", nFailed);
  g_byFactoryResetDone.store(1, std::memory_order_release);
  return nFailed;
}

int removeUnfinishedWritesAtStart() {
  int nRemoved = 0;
  for (const char* psz : {"", "SetList", "rec"}) {
    const int fd = OpenDataFolder(psz, false);
    if (fd < 0) continue;
    nRemoved += removeUnfinishedWrites(fd);
    close(fd);
  }
  return nRemoved;
}

void clearFactoryResetDone() { g_byFactoryResetDone.store(0, std::memory_order_release); }
unsigned char isFactoryResetDone() { return g_byFactoryResetDone.load(std::memory_order_acquire); }
