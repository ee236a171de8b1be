#include "app/presets/PresetTables.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/presets/PresetFile.h"
#include "app/state/PerformanceCalls.h"

namespace {

using presets::CPresetFile;

// A table that grows while other threads read it: records live in chunks that never move,
// and the published count covers only records appended whole. One writer at a time.
template <class Record>
class TTable {
 public:
  // Appends what fits (the table holds kChunk * kMaxChunks records); returns the number.
  uint32_t append(std::vector<Record>& rv) {
    std::lock_guard<std::mutex> oWriter(m_oWriter);
    uint32_t uCount = m_uCount.load(std::memory_order_relaxed);
    uint32_t uAdded = 0;
    for (Record& rt : rv) {
      if (uCount == kChunk * kMaxChunks) break;
      std::unique_ptr<Record[]>& rp = m_apChunks[uCount / kChunk];
      if (!rp) rp.reset(new Record[kChunk]());
      rp[uCount % kChunk] = std::move(rt);
      ++uCount;
      ++uAdded;
    }
    m_uCount.store(uCount, std::memory_order_release);
    return uAdded;
  }
  const Record* at(int n) const {
    if (n < 0 || uint32_t(n) >= count()) return nullptr;
    return &m_apChunks[uint32_t(n) / kChunk][uint32_t(n) % kChunk];
  }
  uint32_t count() const { return m_uCount.load(std::memory_order_acquire); }
  // Only while no reader holds a record (tests, and start-up before the readers run).
  void clear() {
    std::lock_guard<std::mutex> oWriter(m_oWriter);
    m_uCount.store(0, std::memory_order_release);
    for (std::unique_ptr<Record[]>& rp : m_apChunks) rp.reset();
  }

 private:
  static constexpr uint32_t kChunk = 256;
  static constexpr uint32_t kMaxChunks = 256;
  std::mutex m_oWriter;
  std::unique_ptr<Record[]> m_apChunks[kMaxChunks];
  std::atomic<uint32_t> m_uCount{0};
};

struct SNames : TTable<std::string> {
  std::string name(int n) const {
    const std::string* ps = at(n);
    return ps ? *ps : std::string();
  }
};

TTable<SStylePerformance> g_tStyles;
SNames g_tStylePxsNames;
TTable<KeyboardSetRecord> g_tKeyboardSets;
// The names as terminated texts: a stored name may fill all 24 bytes.
SNames g_tKeyboardSetNames;
TTable<MusicStyleRecord> g_tMusicStyles;
SNames g_tMusicStylePxsNames;

void ReadPxsNames(CPresetFile& roFile, SNames& rtNames) {
  if (!roFile.enter("pxsn", true)) return;
  std::vector<std::string> vNames;
  roFile.readPxsNames(vNames);
  rtNames.append(vNames);
}

// The data blocks of the records read, each into its record; the records left without a
// whole block are dropped. Answers the number kept.
template <class Record>
uint32_t ReadDataBlocks(CPresetFile& roFile, std::vector<Record>& rv, size_t uOffset, uint32_t uSize) {
  const uint32_t uWanted = uint32_t(rv.size());
  uint32_t uKept = 0;
  if (roFile.enter("data")) {
    const uint32_t uHeld = roFile.heldItems(uSize);
    while (uKept < uWanted && uKept < uHeld) {
      uint8_t* pby = reinterpret_cast<uint8_t*>(&rv[uKept]) + uOffset;
      if (roFile.readItems(pby, uSize, 1) != 1) break;
      ++uKept;
    }
    if (uKept < uWanted)
      roFile.report("\"data\" holds " + std::to_string(uKept) + " of " + std::to_string(uWanted) + " records");
  }
  rv.resize(uKept);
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
  // Read aside, then appended: the pump and the pages read the table meanwhile.
  const uint32_t uHeld = oFile.heldItems(sizeof(SStylePerformance));
  std::vector<SStylePerformance> v(uHeld);
  const uint32_t uRead = uHeld ? oFile.readItems(v.data(), sizeof(SStylePerformance), uHeld) : 0;
  v.resize(uRead);
  const uint32_t uAdded = g_tStyles.append(v);
  ReadPxsNames(oFile, g_tStylePxsNames);
  return int(uAdded);
}

int size() { return int(g_tStyles.count()); }
std::string getPxsName(int n) { return g_tStylePxsNames.name(n); }
int pxsNameCount() { return int(g_tStylePxsNames.count()); }

}  // namespace style
}  // namespace api

const SStylePerformance* stylePerformanceAt(int n) { return g_tStyles.at(n); }
int stylePerformanceTempo(int n) {
  const SStylePerformance* pk = stylePerformanceAt(n);
  return pk ? pk->tempo : 0;
}

void initializeKeyboardSetData() {
  g_tKeyboardSets.clear();
  g_tKeyboardSetNames.clear();
}

int appendKeyboardSetData(const char* path) {
  if (!path) return 0;  // a script may pass nil
  CPresetFile oFile(path);
  if (!oFile.enter("name")) return 0;
  std::vector<KeyboardSetRecord> v;
  const uint32_t uHeld = oFile.heldItems(kPresetNameSize);
  v.reserve(uHeld);
  for (uint32_t i = 0; i < uHeld; ++i) {
    KeyboardSetRecord t{};
    if (oFile.readItems(t.name, kPresetNameSize, 1) != 1) break;
    v.push_back(t);
  }
  ReadDataBlocks(oFile, v, kPresetNameSize, kKeyboardSetDataSize);
  std::vector<std::string> vNames;
  vNames.reserve(v.size());
  for (const KeyboardSetRecord& rt : v) vNames.emplace_back(rt.name, strnlen(rt.name, kPresetNameSize));
  // The names first: a record seen has its name.
  g_tKeyboardSetNames.append(vNames);
  return int(g_tKeyboardSets.append(v));
}

int getKeyboardSetCount() { return int(g_tKeyboardSets.count()); }
const char* getKeyboardSetName(int n) {
  const std::string* ps = g_tKeyboardSets.at(n) ? g_tKeyboardSetNames.at(n) : nullptr;
  return ps ? ps->c_str() : "";
}
const KeyboardSetRecord* getKeyboardSetData(int n) { return g_tKeyboardSets.at(n); }

void initializeMusicStyleData() { g_tMusicStyles.clear(); }

int appendMusicStyleData(const char* path) {
  if (!path) return 0;  // a script may pass nil
  constexpr uint32_t kNamesPerBlock = 32;  // the first 16 name music styles; 16 are skipped
  CPresetFile oFile(path);
  if (!oFile.enter("name")) return 0;
  std::vector<MusicStyleRecord> v;
  const uint32_t uHeld = oFile.heldItems(2 * kPresetNameSize);
  std::vector<char> vNames(size_t(uHeld) * 2 * kPresetNameSize);
  const uint32_t uNamesRead = oFile.readItems(vNames.data(), kPresetNameSize, 2 * uHeld);
  v.reserve(uHeld);
  for (uint32_t i = 0; i < uHeld; ++i) {
    const uint32_t uName = i / 16 * kNamesPerBlock + i % 16;
    if (uName >= uNamesRead) break;
    MusicStyleRecord t{};
    std::memcpy(t.name, &vNames[size_t(uName) * kPresetNameSize], kPresetNameSize);
    v.push_back(t);
  }
  ReadDataBlocks(oFile, v, kPresetNameSize, sizeof(SStylePerformance));
  const uint32_t uKept = g_tMusicStyles.append(v);
  ReadPxsNames(oFile, g_tMusicStylePxsNames);
  return int(uKept);
}

int getMusicStyleCount() { return int(g_tMusicStyles.count()); }
const MusicStyleRecord* getMusicStyleName(int n) { return g_tMusicStyles.at(n); }
const SStylePerformance* getMusicStylePerformance(int n) {
  const MusicStyleRecord* pk = g_tMusicStyles.at(n);
  return pk ? &pk->performance : nullptr;
}
int getCurrentMusicStyleTempo() {
  const SStylePerformance* pk = getMusicStylePerformance(app::performanceUiCalls().currentMusicStyleIndex());
  return pk ? pk->tempo : 0;
}
std::string getMusicStylePxsName(int n) { return g_tMusicStylePxsNames.name(n); }
int musicStylePxsNameCount() { return int(g_tMusicStylePxsNames.count()); }

namespace presets {
void clearPresetTables() {
  g_tStyles.clear();
  g_tStylePxsNames.clear();
  initializeKeyboardSetData();
  g_tMusicStyles.clear();
  g_tMusicStylePxsNames.clear();
}
}  // namespace presets
