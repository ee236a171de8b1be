#include "app/presets/PresetTables.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "app/presets/PresetFile.h"
#include "app/state/PerformanceSeams.h"

namespace {

using presets::CPresetFile;

// A table and its published count: readers on other threads see only records appended whole.
template <class Record>
struct TTable {
  std::vector<Record> records;
  std::atomic<uint32_t> count{0};

  void clear() {
    count.store(0, std::memory_order_release);
    records.clear();
  }
  const Record* at(int n) const {
    return n >= 0 && uint32_t(n) < count.load(std::memory_order_acquire) ? &records[size_t(n)] : nullptr;
  }
  void publish() { count.store(uint32_t(records.size()), std::memory_order_release); }
};

struct SNames {
  std::vector<std::string> names;
  std::atomic<uint32_t> count{0};

  std::string at(int n) const {
    return n >= 0 && uint32_t(n) < count.load(std::memory_order_acquire) ? names[size_t(n)] : std::string();
  }
  void publish() { count.store(uint32_t(names.size()), std::memory_order_release); }
  void clear() {
    count.store(0, std::memory_order_release);
    names.clear();
  }
};

TTable<SStylePerformance> g_tStyles;
SNames g_tStylePxsNames;
TTable<KeyboardSetRecord> g_tKeyboardSets;
// The names as terminated texts: a stored name may fill all 24 bytes.
std::vector<std::string> g_vKeyboardSetNames;
TTable<MusicStyleRecord> g_tMusicStyles;
SNames g_tMusicStylePxsNames;

void ReadPxsNames(CPresetFile& roFile, SNames& rtNames) {
  if (!roFile.enter("pxsn", true)) return;
  roFile.readPxsNames(rtNames.names);
  rtNames.publish();
}

// The data blocks of the records appended from uFirst on, each read into its record; the
// records left without a whole block are dropped. Answers the number kept.
template <class Record>
uint32_t ReadDataBlocks(CPresetFile& roFile, TTable<Record>& rtTable, size_t uFirst, size_t uOffset, uint32_t uSize) {
  const uint32_t uWanted = uint32_t(rtTable.records.size() - uFirst);
  uint32_t uKept = 0;
  if (roFile.enter("data")) {
    const uint32_t uHeld = roFile.heldItems(uSize);
    while (uKept < uWanted && uKept < uHeld) {
      uint8_t* pby = reinterpret_cast<uint8_t*>(&rtTable.records[uFirst + uKept]) + uOffset;
      if (roFile.readItems(pby, uSize, 1) != 1) break;
      ++uKept;
    }
    if (uKept < uWanted)
      roFile.report("\"data\" holds " + std::to_string(uKept) + " of " + std::to_string(uWanted) + " records");
  }
  rtTable.records.resize(uFirst + uKept);
  return uKept;
}

}  // namespace

namespace api {
namespace style {

void initialize() {}

int appendStylePerformanceData(const char* path) {
  if (!path) return 0;  // a script may pass nil
  CPresetFile oFile(path);
  if (!oFile.enter("stpf")) return 0;
  std::vector<SStylePerformance>& rv = g_tStyles.records;
  const size_t uFirst = rv.size();
  const uint32_t uHeld = oFile.heldItems(sizeof(SStylePerformance));
  rv.resize(uFirst + uHeld);
  const uint32_t uRead = oFile.readItems(&rv[uFirst], sizeof(SStylePerformance), uHeld);
  rv.resize(uFirst + uRead);
  g_tStyles.publish();
  ReadPxsNames(oFile, g_tStylePxsNames);
  return int(uRead);
}

int size() { return int(g_tStyles.count.load(std::memory_order_acquire)); }
std::string getPxsName(int n) { return g_tStylePxsNames.at(n); }
int pxsNameCount() { return int(g_tStylePxsNames.count.load(std::memory_order_acquire)); }

}  // namespace style
}  // namespace api

const SStylePerformance* stylePerformanceAt(int n) { return g_tStyles.at(n); }
int stylePerformanceTempo(int n) {
  const SStylePerformance* pk = stylePerformanceAt(n);
  return pk ? pk->tempo : 0;
}

void initializeKeyboardSetData() {
  g_tKeyboardSets.clear();
  g_vKeyboardSetNames.clear();
}

int appendKeyboardSetData(const char* path) {
  if (!path) return 0;  // a script may pass nil
  CPresetFile oFile(path);
  if (!oFile.enter("name")) return 0;
  std::vector<KeyboardSetRecord>& rv = g_tKeyboardSets.records;
  const size_t uFirst = rv.size();
  const uint32_t uHeld = oFile.heldItems(kPresetNameSize);
  rv.reserve(uFirst + uHeld);
  for (uint32_t i = 0; i < uHeld; ++i) {
    KeyboardSetRecord t{};
    if (oFile.readItems(t.name, kPresetNameSize, 1) != 1) break;
    rv.push_back(t);
  }
  const uint32_t uKept = ReadDataBlocks(oFile, g_tKeyboardSets, uFirst, kPresetNameSize, kKeyboardSetDataSize);
  g_vKeyboardSetNames.reserve(rv.size());
  for (size_t i = uFirst; i < rv.size(); ++i) g_vKeyboardSetNames.emplace_back(rv[i].name, strnlen(rv[i].name, kPresetNameSize));
  g_tKeyboardSets.publish();
  return int(uKept);
}

int getKeyboardSetCount() { return int(g_tKeyboardSets.count.load(std::memory_order_acquire)); }
const char* getKeyboardSetName(int n) {
  return g_tKeyboardSets.at(n) ? g_vKeyboardSetNames[size_t(n)].c_str() : "";
}
const KeyboardSetRecord* getKeyboardSetData(int n) { return g_tKeyboardSets.at(n); }

void initializeMusicStyleData() { g_tMusicStyles.clear(); }

int appendMusicStyleData(const char* path) {
  if (!path) return 0;  // a script may pass nil
  constexpr uint32_t kNamesPerBlock = 32;  // the first 16 name music styles; 16 are skipped
  CPresetFile oFile(path);
  if (!oFile.enter("name")) return 0;
  std::vector<MusicStyleRecord>& rv = g_tMusicStyles.records;
  const size_t uFirst = rv.size();
  const uint32_t uHeld = oFile.heldItems(2 * kPresetNameSize);
  std::vector<char> vNames(size_t(uHeld) * 2 * kPresetNameSize);
  const uint32_t uNamesRead = oFile.readItems(vNames.data(), kPresetNameSize, 2 * uHeld);
  rv.reserve(uFirst + uHeld);
  for (uint32_t i = 0; i < uHeld; ++i) {
    const uint32_t uName = i / 16 * kNamesPerBlock + i % 16;
    if (uName >= uNamesRead) break;
    MusicStyleRecord t{};
    std::memcpy(t.name, &vNames[size_t(uName) * kPresetNameSize], kPresetNameSize);
    rv.push_back(t);
  }
  const uint32_t uKept = ReadDataBlocks(oFile, g_tMusicStyles, uFirst, kPresetNameSize, sizeof(SStylePerformance));
  g_tMusicStyles.publish();
  ReadPxsNames(oFile, g_tMusicStylePxsNames);
  return int(uKept);
}

int getMusicStyleCount() { return int(g_tMusicStyles.count.load(std::memory_order_acquire)); }
const MusicStyleRecord* getMusicStyleName(int n) { return g_tMusicStyles.at(n); }
const SStylePerformance* getMusicStylePerformance(int n) {
  const MusicStyleRecord* pk = g_tMusicStyles.at(n);
  return pk ? &pk->performance : nullptr;
}
int getCurrentMusicStyleTempo() {
  const SStylePerformance* pk = getMusicStylePerformance(app::performanceUiSeam().currentMusicStyleIndex());
  return pk ? pk->tempo : 0;
}
std::string getMusicStylePxsName(int n) { return g_tMusicStylePxsNames.at(n); }
int musicStylePxsNameCount() { return int(g_tMusicStylePxsNames.count.load(std::memory_order_acquire)); }

namespace presets {
void clearPresetTables() {
  g_tStyles.clear();
  g_tStylePxsNames.clear();
  initializeKeyboardSetData();
  g_tMusicStyles.clear();
  g_tMusicStylePxsNames.clear();
}
}  // namespace presets
