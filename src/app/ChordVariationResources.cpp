#include "app/ChordVariationResources.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Utility/ChunkFile.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/ArrangerCommandLock.h"
#include "app/EnginePump.h"
#include "app/PumpHandOff.h"

SEngineStartParams chordVariationResources = {nullptr, 0, api::chordVariation::kRowWidth};

namespace api {
namespace chordVariation {
namespace {

typedef std::unique_ptr<BYTE[]> TBytes;

// A row read from its file, not yet in the table.
struct SStagedRow {
  TBytes m_pbyPayload;
  DWORD m_dwLength = 0;
  TBytes m_pbyBlock;
  bool m_bPassesCheck = true;  // the engine's verdict, taken when the engine may hold its slot
};

// One change, made by its caller and applied where no reader of the rows runs. Every vector
// has its room before it is handed over, so that applying it allocates and frees nothing.
struct SChange {
  bool m_bEmpty = false;  // empty the table (otherwise append m_vRows)
  std::vector<SStagedRow> m_vRows;
  std::vector<TBytes> m_vFreed;     // bytes no style holds, freed by the caller afterwards
  std::vector<TBytes> m_vRetained;  // bytes a style holds: kept for the rest of the run
  int m_nAdded = 0;
};

// The rows, and what they point at.
struct STable {
  ChordVariationResource m_atRows[kMaxRows] = {};
  TBytes m_apbyPayloads[kMaxRows];
  TBytes m_apbyBlocks[kMaxRows];
  std::vector<TBytes> m_vRetained;
};
STable& Table() {
  static STable s_oTable;
  return s_oTable;
}

std::mutex g_oWriters;  // one change at a time

DWORD ReadDWord(const BYTE* pby) {
  return DWORD(pby[0]) | DWORD(pby[1]) << 8 | DWORD(pby[2]) << 16 | DWORD(pby[3]) << 24;
}

// Finds and enters the chunk; says so when it is missing.
bool EnterChunk(ChunkFile& roFile, const char* pszTag) {
  if (!roFile.findChunk(pszTag)) {
    std::printf("appendChordVariationResource - %s: no \"%s\" chunk\n", roFile.path().c_str(), pszTag);
    return false;
  }
  roFile.enterChunk();
  return true;
}

// The whole entries of the file, read outside any lock.
std::vector<SStagedRow> ReadRows(const char* pszPath) {
  std::vector<SStagedRow> vRows;
  ChunkFile oFile(pszPath);
  if (!oFile.isOpen()) {
    std::printf("appendChordVariationResource - cannot open %s\n", pszPath);
    return vRows;
  }
  if (!EnterChunk(oFile, "info")) return vRows;
  // A chunk cut short by the end of the file keeps the whole entries it holds.
  std::vector<BYTE> vInfo(size_t(oFile.remaining()) / kInfoEntrySize * kInfoEntrySize);
  const int nInfoRead = oFile.read(vInfo.data(), int(vInfo.size()));
  vInfo.resize(nInfoRead > 0 ? size_t(nInfoRead) / kInfoEntrySize * kInfoEntrySize : 0);
  if (!EnterChunk(oFile, "data")) return vRows;
  for (size_t uEntry = 0; uEntry < vInfo.size(); uEntry += kInfoEntrySize) {
    const BYTE* pkbyEntry = &vInfo[uEntry];
    const DWORD dwLength = ReadDWord(pkbyEntry + 4);
    // What the file still holds of the data bounds the allocation, whatever the entry claims.
    const bool bHeld = std::int64_t(dwLength) <= oFile.remaining();
    TBytes pbyPayload(bHeld ? new BYTE[dwLength ? dwLength : 1] : nullptr);
    if (!bHeld || oFile.read(pbyPayload.get(), int(dwLength)) != int(dwLength)) {
      std::printf("appendChordVariationResource - %s: payload %d of %u bytes runs past the data\n", pszPath,
                  int(vRows.size()), dwLength);
      break;
    }
    SStagedRow tRow;
    tRow.m_pbyPayload = std::move(pbyPayload);
    tRow.m_dwLength = dwLength;
    tRow.m_pbyBlock.reset(new BYTE[kInfoBlockSize]);
    std::memcpy(tRow.m_pbyBlock.get(), pkbyEntry + 8, kInfoBlockSize);
    vRows.push_back(std::move(tRow));
  }
  return vRows;
}

// Takes slot n's bytes out of the table: to the freed ones, or to the kept ones while a style
// holds the slot (the style reads them until it lets go).
void TakeOut(SChange& roChange, DWORD dwSlot, bool bHeld) {
  STable& roTable = Table();
  std::vector<TBytes>& rv = bHeld ? roChange.m_vRetained : roChange.m_vFreed;
  if (roTable.m_apbyPayloads[dwSlot]) rv.push_back(std::move(roTable.m_apbyPayloads[dwSlot]));
  if (roTable.m_apbyBlocks[dwSlot]) rv.push_back(std::move(roTable.m_apbyBlocks[dwSlot]));
  roTable.m_atRows[dwSlot] = {nullptr, 0, nullptr};
}

// Where no reader runs: the caller's thread before the engine starts or after it stops, or
// the pump's between two cycles.
void Apply(SChange& roChange) {
  STable& roTable = Table();
  CKernelHostPort& roEngine = CKernelHostPort::Instance();
  app::ArrangerCommandLock oLock;
  DWORD dwCount = chordVariationResources.m_dwEntryCount;
  if (roChange.m_bEmpty) {
    // A slot a style holds stays whole (its style may still be activated) until a row is
    // appended there.
    for (DWORD dw = 0; dw < dwCount; ++dw)
      if (!roEngine.IsResourceHeld(&roTable.m_atRows[dw])) {
        TakeOut(roChange, dw, false);
        roEngine.ResourceReplaced(&roTable.m_atRows[dw]);
      }
    dwCount = 0;
  }
  for (SStagedRow& rtRow : roChange.m_vRows) {
    if (dwCount == kMaxRows) break;
    const DWORD dwSlot = dwCount++;
    const bool bHeld = roEngine.IsResourceHeld(&roTable.m_atRows[dwSlot]);
    TakeOut(roChange, dwSlot, bHeld);
    ++roChange.m_nAdded;
    // A held slot keeps the verdict of its first lock, so only checked bytes go there; the
    // others are checked at their next lock.
    if (bHeld && !rtRow.m_bPassesCheck) continue;  // left empty: unreadable, as the check would say
    roTable.m_atRows[dwSlot] = {rtRow.m_pbyPayload.get(), rtRow.m_dwLength, rtRow.m_pbyBlock.get()};
    roTable.m_apbyPayloads[dwSlot] = std::move(rtRow.m_pbyPayload);
    roTable.m_apbyBlocks[dwSlot] = std::move(rtRow.m_pbyBlock);
    if (!bHeld) roEngine.ResourceReplaced(&roTable.m_atRows[dwSlot]);
  }
  chordVariationResources.m_ptEntries = dwCount ? roTable.m_atRows : nullptr;
  chordVariationResources.m_dwEntryCount = dwCount;
  chordVariationResources.m_dwRowWidth = kRowWidth;
  roEngine.GrowResources(roTable.m_atRows, dwCount);
}

// Applies the change where no reader runs and hands back what it took out.
void Submit(SChange& roChange) {
  std::lock_guard<std::mutex> oWriter(g_oWriters);
  const DWORD dwCount = rowCount();
  // A style may hold any slot while the engine runs.
  if (app::isEnginePumpRunning())
    for (SStagedRow& rtRow : roChange.m_vRows)
      rtRow.m_bPassesCheck = CKernelHostPort::CheckStyleResource(rtRow.m_pbyPayload.get(), rtRow.m_dwLength);
  // Two buffers per slot taken out.
  const size_t uSlots = (roChange.m_bEmpty ? dwCount : 0) + roChange.m_vRows.size();
  roChange.m_vFreed.reserve(2 * uSlots);
  roChange.m_vRetained.reserve(2 * uSlots);
  app::runBetweenPumpCycles([&roChange] { Apply(roChange); });
  std::vector<TBytes>& rvRetained = Table().m_vRetained;
  for (TBytes& rpby : roChange.m_vRetained) rvRetained.push_back(std::move(rpby));
  roChange.m_vFreed.clear();
}

}  // namespace

void startEngine(void (*pfnStart)(const SEngineStartParams&)) {
  std::lock_guard<std::mutex> oWriter(g_oWriters);
  app::ArrangerCommandLock oLock;
  SEngineStartParams tParams = chordVariationResources;
  tParams.m_ptEntries = Table().m_atRows;  // rows appended while the engine runs need the array
  pfnStart(tParams);
}

DWORD rowCount() {
  app::ArrangerCommandLock oLock;
  return chordVariationResources.m_dwEntryCount;
}

void initializeChordVariation() {
  SChange oChange;
  oChange.m_bEmpty = true;
  Submit(oChange);
}

int appendChordVariationResource(const char* pszPath) {
  if (!pszPath) return 0;  // a script may pass nil
  SChange oChange;
  oChange.m_vRows = ReadRows(pszPath);
  if (oChange.m_vRows.empty()) return 0;
  Submit(oChange);
  if (size_t(oChange.m_nAdded) < oChange.m_vRows.size())
    std::printf("appendChordVariationResource - %s: the table is full, %d of %u rows added\n", pszPath,
                oChange.m_nAdded, unsigned(oChange.m_vRows.size()));
  return oChange.m_nAdded;
}

}  // namespace chordVariation
}  // namespace api
