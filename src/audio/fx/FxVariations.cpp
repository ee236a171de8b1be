/*
 * Keeps a list of effect variations read from chunk files and applies them to effect slots.
 * Loading pairs name records with data records by position and appends them to m_entries.
 * Selecting one updates the slot's staging setting and the effect in CFx, while the slot's own
 * setting waits in m_saved until index -1 brings it back. m_selected holds the chosen index of
 * each slot, or -1 for none.
 */
#include "audio/fx/FxVariations.h"

#include <cstdio>
#include <cstring>

#include "Utility/ChunkFile.h"
#include "audio/fx/CFx.h"

namespace audio {
namespace {

constexpr uint32_t kNameRecordBytes = 20;
constexpr uint32_t kDataRecordBytes = 17;
constexpr uint16_t kMaxEntries = 0xFFFF;  // the count is 16 bits
constexpr int kBuiltInEffect = 100;

SEffectVariation BuiltIn() {
  SEffectVariation e;
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.name, sizeof e.name, "%s", "\" No Effect \"");
  e.effectNumber = kBuiltInEffect;
  e.flags = kFxVariationUseDefaults;
  return e;
}

// The result points into path, so it is valid only while that string lives unchanged.
const char* BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// Whole records of the chunk with this tag that the file holds.
uint32_t RecordsIn(ChunkFile& file, const char* tag, uint32_t recordBytes, const char* name) {
  if (!file.findChunk(tag)) return 0;
  file.enterChunk();
  const int64_t held = file.remaining();
  // A truncated chunk yields the whole records that are there: 3 stated records of 20 bytes with
  // 50 bytes left give 2.
  const uint32_t stated = file.payloadLength() / recordBytes;
  const uint32_t whole = uint32_t(held / recordBytes);
  if (whole < stated)
    std::printf("[FX] %s: \"%s\" holds %u of its %u record(s)\n", name, tag, whole, stated);
  return whole < stated ? whole : stated;
}

}  // namespace

CFxVariations::CFxVariations(CFx& fx) : m_fx(fx) {
  for (auto& s : m_selected) s.store(-1);
}

void CFxVariations::pushDefaultEffectVariation() {
  m_entries.push_back(BuiltIn());
  for (auto& s : m_selected) s.store(-1);
}

void CFxVariations::loadEffectVariationFile(const std::string& path) {
  const char* name = BaseName(path);
  ChunkFile file;
  uint32_t version = 0;
  if (file.open(path.c_str()) == 0 && file.findChunk("epvd")) {
    file.enterChunk();
    uint8_t b[4] = {0, 0, 0, 0};
    if (file.read(b, 4) == 4) version = uint32_t(b[0]) | uint32_t(b[1]) << 8 |
                                        uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  // A file that cannot be opened, a missing chunk and a short read all leave version at 0 and end
  // up here.
  if (version == 0) {
    std::printf("=====Error Effect variation data version=====\n");
    m_entries.push_back(BuiltIn());
    return;
  }
  const uint32_t names = RecordsIn(file, "name", kNameRecordBytes, name);
  std::vector<SEffectVariation> added(names);
  for (SEffectVariation& e : added) {
    uint8_t rec[kNameRecordBytes];
    file.read(rec, int(kNameRecordBytes));
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.name, rec, kFxVariationNameBytes);
    e.effectNumber = rec[18];
    e.flags = rec[19];
  }
  uint32_t data = RecordsIn(file, "data", kDataRecordBytes, name);
  // Records pair up by position, so data beyond the last name has no entry to fill.
  if (data > names) data = names;
  for (uint32_t i = 0; i < data; ++i) {
    uint8_t rec[kDataRecordBytes];
    file.read(rec, int(kDataRecordBytes));
    std::memcpy(added[i].packed.bytes, rec, kFxPackedBytes);
    added[i].packed.effectNumber = rec[16];
  }
  uint32_t taken = data;
  // The inner limit keeps the unsigned subtraction from wrapping; 65530 entries leave room for 5.
  const uint32_t room = kMaxEntries - uint32_t(m_entries.size() < kMaxEntries ? m_entries.size() : kMaxEntries);
  if (taken > room) taken = room;
  if (taken < names)
    std::printf("[FX] %s: %u of %u variation(s) not loaded (no data or no room)\n", name,
                names - taken, names);
  // Names without data sit at the end of added, so stopping at taken drops them.
  m_entries.insert(m_entries.end(), added.begin(), added.begin() + taken);
  m_count = uint16_t(m_entries.size());
}

const char* CFxVariations::getEffectVariationName(int slot, int index) {
  if (!CFx::IsSlot(slot) || index >= int(m_count) || index < -1) return kErrorName;
  // Asking for -1 is more than a lookup: it applies the slot's saved setting again.
  if (index == -1) return selectEffectVariation(slot, -1);
  // The pointer goes into m_entries, so a later load that grows the vector can invalidate it.
  return m_entries[std::size_t(index)].name;
}

const char* CFxVariations::selectEffectVariation(int slot, int index) {
  if (!CFx::IsSlot(slot) || index >= int(m_count) || index < -1) return kErrorName;
  SEffectSlotSetting& current = m_staging[slot];
  if (index == -1) {
    if (m_selected[slot].load() != -1) current = m_saved[slot];
    const SEffectSlotSetting& saved = m_saved[slot];
    // loadVariation goes first because its result is an argument of setEffectType; 1 takes its
    // place when defaults are used.
    const int r = saved.useDefaults ? 1 : m_fx.loadVariation(slot, saved.packed);
    m_fx.setEffectType(slot, saved.packed.effectNumber, r);
    m_selected[slot].store(-1);
    return kDefaultName;
  }
  // Saved only when leaving -1: going from variation 3 to 5 must not replace the slot's own
  // setting with variation 3.
  if (m_selected[slot].load() == -1) m_saved[slot] = current;
  const SEffectVariation& e = m_entries[std::size_t(index)];
  if (e.flags & kFxVariationUseDefaults) {
    current.useDefaults = 1;
    m_fx.setEffectType(slot, e.effectNumber, 1);
  } else {
    current.packed = e.packed;
    current.useDefaults = 0;
    const int r = m_fx.loadVariation(slot, e.packed);
    m_fx.setEffectType(slot, e.effectNumber, r);
  }
  m_selected[slot].store(index);
  return e.name;
}

int32_t CFxVariations::getSelectedEffectVariation(int slot) const {
  return CFx::IsSlot(slot) ? m_selected[slot].load() : -1;
}

void CFxVariations::saveEffectSlotDefault(int slot) {
  if (CFx::IsSlot(slot)) m_saved[slot] = m_staging[slot];
}

void CFxVariations::clearSelectedEffectVariation(int slot) {
  if (CFx::IsSlot(slot)) m_selected[slot].store(-1);
}

}  // namespace audio
