#include "app/ChordVariationResources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

SEngineStartParams chordVariationResources = {nullptr, 0, api::chordVariation::kRowWidth};

namespace api {
namespace chordVariation {
namespace {

constexpr DWORD kChunkHeaderSize = 8;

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

bool ReadFile(const char* pszPath, std::vector<BYTE>& rvBytes) {
  std::FILE* pFile = std::fopen(pszPath, "rb");
  if (!pFile) return false;
  BYTE abyBlock[8192];
  size_t uRead;
  while ((uRead = std::fread(abyBlock, 1, sizeof abyBlock, pFile)) > 0) rvBytes.insert(rvBytes.end(), abyBlock, abyBlock + uRead);
  std::fclose(pFile);
  return true;
}

// The payload of the first chunk with the tag: its offset and its length without the header.
// A chunk whose length is below its header, or that runs past the end, ends the search.
bool FindChunk(const std::vector<BYTE>& rkvFile, const char (&rkacTag)[5], DWORD& rdwPayload, DWORD& rdwLength,
               const char* pszPath) {
  const DWORD dwSize = DWORD(rkvFile.size());
  for (DWORD dwAt = 0; dwSize - dwAt >= kChunkHeaderSize;) {
    const DWORD dwLength = ReadDWord(&rkvFile[dwAt + 4]);
    const bool bMatch = std::memcmp(&rkvFile[dwAt], rkacTag, 4) == 0;
    if (dwLength < kChunkHeaderSize) {
      std::printf("appendChordVariationResource - %s: chunk at %u has length %u\n", pszPath, dwAt, dwLength);
      return false;
    }
    if (bMatch) {
      rdwPayload = dwAt + kChunkHeaderSize;
      // A last chunk cut short keeps what the file holds.
      rdwLength = std::min(dwLength, dwSize - dwAt) - kChunkHeaderSize;
      return true;
    }
    if (dwLength > dwSize - dwAt) break;
    dwAt += dwLength;
  }
  std::printf("appendChordVariationResource - %s: no \"%s\" chunk\n", pszPath, rkacTag);
  return false;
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
  std::vector<BYTE> vFile;
  if (!ReadFile(pszPath, vFile)) {
    std::printf("appendChordVariationResource - cannot open %s\n", pszPath);
    return 0;
  }
  DWORD dwInfo = 0, dwInfoLength = 0, dwData = 0, dwDataLength = 0;
  if (!FindChunk(vFile, "info", dwInfo, dwInfoLength, pszPath)) return 0;
  if (!FindChunk(vFile, "data", dwData, dwDataLength, pszPath)) return 0;
  const DWORD dwEntries = dwInfoLength / kInfoEntrySize;
  STable& roTable = Table();
  DWORD dwOffset = 0;
  int nAdded = 0;
  for (DWORD i = 0; i < dwEntries; ++i) {
    const BYTE* pkbyEntry = &vFile[dwInfo + i * kInfoEntrySize];
    const DWORD dwLength = ReadDWord(pkbyEntry + 4);
    if (dwLength > dwDataLength - dwOffset) {
      std::printf("appendChordVariationResource - %s: payload %u of %u bytes runs past the data\n", pszPath, i,
                  dwLength);
      break;
    }
    std::unique_ptr<BYTE[]> pbyPayload(new BYTE[dwLength ? dwLength : 1]);
    if (dwLength) std::memcpy(pbyPayload.get(), &vFile[dwData + dwOffset], dwLength);
    std::unique_ptr<BYTE[]> pbyBlock(new BYTE[kInfoBlockSize]);
    std::memcpy(pbyBlock.get(), pkbyEntry + 8, kInfoBlockSize);
    roTable.m_vRows.push_back({pbyPayload.get(), dwLength, pbyBlock.get()});
    roTable.m_vPayloads.push_back(std::move(pbyPayload));
    roTable.m_vBlocks.push_back(std::move(pbyBlock));
    dwOffset += dwLength;
    ++nAdded;
  }
  Publish();
  return nAdded;
}

}  // namespace chordVariation
}  // namespace api
