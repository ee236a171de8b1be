#include "app/ChordVariationResources.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Utility/ChunkFile.h"

SEngineStartParams chordVariationResources = {nullptr, 0, api::chordVariation::kRowWidth};

namespace api {
namespace chordVariation {
namespace {

// What the rows point at; kept until the table is emptied.
struct STable {
  std::vector<ChordVariationResource> m_vRows;
  std::vector<std::unique_ptr<BYTE[]>> m_vPayloads;
  std::vector<std::unique_ptr<BYTE[]>> m_vBlocks;
};
STable& Table() {
  static STable s_oTable;
  return s_oTable;
}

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

void Publish() {
  STable& roTable = Table();
  chordVariationResources.m_ptEntries = roTable.m_vRows.empty() ? nullptr : roTable.m_vRows.data();
  chordVariationResources.m_dwEntryCount = DWORD(roTable.m_vRows.size());
  chordVariationResources.m_dwRowWidth = kRowWidth;
}

}  // namespace

void initializeChordVariation() {
  STable& roTable = Table();
  roTable.m_vRows.clear();
  roTable.m_vPayloads.clear();
  roTable.m_vBlocks.clear();
  Publish();
}

int appendChordVariationResource(const char* pszPath) {
  if (!pszPath) return 0;  // a script may pass nil
  ChunkFile oFile(pszPath);
  if (!oFile.isOpen()) {
    std::printf("appendChordVariationResource - cannot open %s\n", pszPath);
    return 0;
  }
  if (!EnterChunk(oFile, "info")) return 0;
  // A chunk cut short by the end of the file keeps the whole entries it holds.
  std::vector<BYTE> vInfo(size_t(oFile.remaining()) / kInfoEntrySize * kInfoEntrySize);
  const int nInfoRead = oFile.read(vInfo.data(), int(vInfo.size()));
  vInfo.resize(nInfoRead > 0 ? size_t(nInfoRead) / kInfoEntrySize * kInfoEntrySize : 0);
  if (!EnterChunk(oFile, "data")) return 0;
  STable& roTable = Table();
  int nAdded = 0;
  for (size_t uEntry = 0; uEntry < vInfo.size(); uEntry += kInfoEntrySize) {
    const BYTE* pkbyEntry = &vInfo[uEntry];
    const DWORD dwLength = ReadDWord(pkbyEntry + 4);
    // What the file still holds of the data bounds the allocation, whatever the entry claims.
    const bool bHeld = std::int64_t(dwLength) <= oFile.remaining();
    std::unique_ptr<BYTE[]> pbyPayload(bHeld ? new BYTE[dwLength ? dwLength : 1] : nullptr);
    if (!bHeld || oFile.read(pbyPayload.get(), int(dwLength)) != int(dwLength)) {
      std::printf("appendChordVariationResource - %s: payload %d of %u bytes runs past the data\n", pszPath, nAdded,
                  dwLength);
      break;
    }
    std::unique_ptr<BYTE[]> pbyBlock(new BYTE[kInfoBlockSize]);
    std::memcpy(pbyBlock.get(), pkbyEntry + 8, kInfoBlockSize);
    roTable.m_vRows.push_back({pbyPayload.get(), dwLength, pbyBlock.get()});
    roTable.m_vPayloads.push_back(std::move(pbyPayload));
    roTable.m_vBlocks.push_back(std::move(pbyBlock));
    ++nAdded;
  }
  Publish();
  return nAdded;
}

}  // namespace chordVariation
}  // namespace api
