// Settings files through the settings store's loader: the input is the file. Whatever it holds,
// every byte a setting item shows ends within the item's range (the auto power-off index among
// them, which indexes a table of six).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/BoardRoot.h"
#include "services/SettingItems.h"
#include "services/SettingsStore.h"

namespace {

// A board folder of the process's own, removed at its end.
class FuzzBoard {
 public:
  FuzzBoard() {
    char sz[] = "/tmp/m52600-fuzz-settingsXXXXXX";
    if (!mkdtemp(sz)) return;
    m_sRoot = sz;
    std::system(("mkdir -p '" + m_sRoot + "/home/root/tmp'").c_str());
    app::setBoardRoot(m_sRoot.c_str());
    m_sFile = m_sRoot + "/home/root/tmp/settingData2.json";
  }
  ~FuzzBoard() {
    if (!m_sRoot.empty()) std::system(("rm -rf '" + m_sRoot + "'").c_str());
  }
  const std::string& file() const { return m_sFile; }

 private:
  std::string m_sRoot;
  std::string m_sFile;
};

const std::string& SettingsPath() {
  static const FuzzBoard s_oBoard;
  return s_oBoard.file();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  if (SettingsPath().empty()) return 0;
  FILE* poFile = std::fopen(SettingsPath().c_str(), "wb");
  if (!poFile) return 0;
  std::fwrite(pkbyData, 1, uSize, poFile);
  std::fclose(poFile);
  std::fflush(stdout);
  loadSettingData();
  for (int i = 0; i < kSettingItemCount; ++i) {
    const int nByte = settingItemByte(i);
    const int nValue = settingItemMin(i) < 0 ? settingDataValues.getSigned(nByte) : settingDataValues.get(nByte);
    if (nValue < settingItemMin(i) || nValue > settingItemMax(i)) {
      std::fprintf(stderr, "setting item %d holds %d, outside %d..%d\n", i, nValue, settingItemMin(i), settingItemMax(i));
      std::abort();
    }
  }
  if (autoPowerOffIndex() > 5) std::abort();
  return 0;
}
