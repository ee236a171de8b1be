#include "services/UserDataFiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"

namespace {

constexpr const char* kSongFolder = "/home/root/tmp/rec";
constexpr const char* kUserSongPrefix = "UserSong_";
constexpr const char* kPresetSetListFolder = "/home/root/tmp/Preset_SetList";
constexpr const char* kSetListFolder = "/home/root/tmp/SetList";
constexpr const char* kSettingFile = "/home/root/tmp/settingData2.json";
constexpr int kSetListNumbers = 98;

std::atomic<uint8_t> g_byFactoryResetDone{0};

// The names of the entries of the folder that are not folders themselves (a link counts as
// itself, whatever it points to); none when the folder does not open.
std::vector<std::string> FilesIn(const std::string& sFolder) {
  std::vector<std::string> v;
  DIR* pDir = opendir(sFolder.c_str());
  if (!pDir) return v;
  while (const dirent* pkEntry = readdir(pDir)) {
    struct stat tStat;
    if (fstatat(dirfd(pDir), pkEntry->d_name, &tStat, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(tStat.st_mode))
      v.emplace_back(pkEntry->d_name);
  }
  closedir(pDir);
  return v;
}

// Removes the file; false (printed) when it could not.
bool Remove(const std::string& sPath) {
  if (unlink(sPath.c_str()) == 0) return true;
  std::printf("[FactoryReset] cannot remove %s: %s\n", sPath.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

int copyPresetSetLists() {
  const std::string sFrom = app::boardPath(kPresetSetListFolder);
  const std::string sTo = app::boardPath(kSetListFolder);
  int nFailed = 0;
  bool bCopied = false;
  for (int n = 1; n <= kSetListNumbers; ++n) {
    char achName[32];
    std::snprintf(achName, sizeof achName, "SetListData_%02d.json", n);
    const std::string sSource = sFrom + "/" + achName;
    if (!fileExists(sSource)) continue;
    std::string sText;
    if (readFileToString(sSource, sText, std::string().max_size()) != ReadFile_Ok) {
      std::printf("[FactoryReset] cannot read %s\n", sSource.c_str());
      ++nFailed;
      continue;
    }
    if (!writeStringToFile(sTo + "/" + achName, sText)) {
      std::printf("[FactoryReset] cannot restore %s\n", achName);
      ++nFailed;
      continue;
    }
    bCopied = true;
  }
  if (bCopied) sync();
  return nFailed;
}

int factoryResetUserData() {
  const std::string sSongs = app::boardPath(kSongFolder);
  int nFailed = 0;
  bool bRemoved = false;
  for (const std::string& sName : FilesIn(sSongs)) {
    if (sName.compare(0, std::strlen(kUserSongPrefix), kUserSongPrefix) != 0) continue;
    if (Remove(sSongs + "/" + sName)) bRemoved = true;
    else ++nFailed;
  }
  if (bRemoved) sync();
  nFailed += copyPresetSetLists();
  const std::string sSettings = app::boardPath(kSettingFile);
  if (fileExists(sSettings)) {
    if (Remove(sSettings)) sync();
    else ++nFailed;
  }
  if (nFailed) std::printf("[FactoryReset] %d step(s) failed\n", nFailed);
  g_byFactoryResetDone.store(1, std::memory_order_release);
  return nFailed;
}

void clearFactoryResetDone() { g_byFactoryResetDone.store(0, std::memory_order_release); }
unsigned char isFactoryResetDone() { return g_byFactoryResetDone.load(std::memory_order_acquire); }
