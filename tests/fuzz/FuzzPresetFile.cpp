// The preset loaders: the first byte picks the loader (style performances, keyboard sets,
// music styles), the rest is the file. Every record kept is then read through the lookups.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/presets/PresetTables.h"

// Since the loaders take a path, the bytes after the selector go through a temporary file named by
// process id, which keeps parallel processes apart. The tables are cleared before loading and
// again at the end, so records from one input don't carry over into the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  if (uSize == 0) return 0;
  static const std::string s_sPath = "/tmp/m52600-fuzz-preset-" + std::to_string(getpid()) + ".bin";
  FILE* poFile = std::fopen(s_sPath.c_str(), "wb");
  if (!poFile) return 0;
  std::fwrite(pkbyData + 1, 1, uSize - 1, poFile);
  std::fclose(poFile);
  presets::clearPresetTables();
  unsigned uSum = 0;
  // The remainder spreads all byte values over the three loaders: 4 % 3 is 1, which picks the
  // keyboard sets.
  switch (pkbyData[0] % 3) {
    case 0:
      for (int i = 0, n = api::style::appendStylePerformanceData(s_sPath.c_str()); i < n; ++i)
        uSum += stylePerformanceAt(i)->tempo + stylePerformanceAt(i)->pxs[3].trackParams[3].bendRange;
      // The range runs one past each end on purpose: with a count of 2 it asks for -1, 0, 1 and 2,
      // so the lookup must cope with both bad indexes.
      for (int i = -1; i <= api::style::pxsNameCount(); ++i) uSum += unsigned(api::style::getPxsName(i).size());
      break;
    case 1:
      for (int i = 0, n = appendKeyboardSetData(s_sPath.c_str()); i < n; ++i)
        uSum += unsigned(std::string(getKeyboardSetName(i)).size()) + getKeyboardSetData(i)->pxs.number;
      break;
    default:
      for (int i = 0, n = appendMusicStyleData(s_sPath.c_str()); i < n; ++i)
        uSum += getMusicStylePerformance(i)->tempo + uint8_t(getMusicStyleName(i)->name[23]);
      for (int i = -1; i <= musicStylePxsNameCount(); ++i) uSum += unsigned(getMusicStylePxsName(i).size());
      break;
  }
  std::remove(s_sPath.c_str());
  presets::clearPresetTables();
  // Masking with 0 makes the result 0 whatever was summed, while the sum still uses the values
  // read.
  return int(uSum & 0);
}
