/*
 * Reads preset chunk files for the table loaders. A loader enters a chunk, asks how many whole
 * items the file really holds, then reads that many. Later calls continue from the current read
 * position.
 */
#include "app/presets/PresetFile.h"

#include <cstdio>
#include <cstring>

#include "app/presets/PresetRecords.h"

namespace presets {

// pszPath must not be null, because it also becomes a std::string.
CPresetFile::CPresetFile(const char* pszPath) : m_oFile(pszPath), m_sPath(pszPath) {
  if (!m_oFile.isOpen()) report("cannot open the file");
}

void CPresetFile::report(const std::string& rksWhat) {
  // A truncation reported by enter therefore silences later reports on the same file.
  if (m_bReported) return;
  m_bReported = true;
  std::printf("[Preset] %s: %s\n", m_sPath.c_str(), rksWhat.c_str());
}

bool CPresetFile::enter(const char* pszTag, bool bOptional) {
  if (!m_oFile.isOpen()) return false;
  if (!m_oFile.findChunk(pszTag)) {
    if (!bOptional) report(std::string("no \"") + pszTag + "\" chunk");
    return false;
  }
  m_oFile.enterChunk();
  // A truncated chunk is still entered, so its whole items can be used.
  if (m_oFile.remaining() < int64_t(m_oFile.payloadLength()))
    report(std::string("\"") + pszTag + "\" chunk claims " + std::to_string(m_oFile.payloadLength()) +
           " bytes, the file holds " + std::to_string(m_oFile.remaining()));
  return true;
}

// With 100 bytes left and 16-byte items the answer is 6. uItemSize must not be 0.
uint32_t CPresetFile::heldItems(uint32_t uItemSize) {
  const int64_t nHeld = m_oFile.remaining();
  return nHeld > 0 ? uint32_t(nHeld / uItemSize) : 0;
}

uint32_t CPresetFile::readItems(void* pvTo, uint32_t uItemSize, uint32_t n) {
  uint8_t* pby = static_cast<uint8_t*>(pvTo);
  uint32_t uRead = 0;
  // In runs that fit an int read, whatever the count.
  const uint32_t uPerRun = uint32_t(1u << 30) / uItemSize;
  while (uRead < n) {
    const uint32_t uRun = n - uRead < uPerRun ? n - uRead : uPerRun;
    const int nWanted = int(uRun * uItemSize);
    const int nGot = m_oFile.read(pby + size_t(uRead) * uItemSize, nWanted);
    // A partial item is not counted, though its bytes may already be in pvTo: 40 bytes of 16-byte
    // items count as 2.
    if (nGot > 0) uRead += uint32_t(nGot) / uItemSize;
    if (nGot != nWanted) break;
  }
  return uRead;
}

bool CPresetFile::skip(uint32_t uBytes) {
  uint8_t aby[16];
  while (uBytes > 0) {
    const int nRun = int(uBytes < sizeof aby ? uBytes : sizeof aby);
    if (m_oFile.read(aby, nRun) != nRun) return false;
    uBytes -= uint32_t(nRun);
  }
  return true;
}

void CPresetFile::readPxsNames(std::vector<std::string>& rvNames) {
  if (!skip(4)) return;
  // Counted after the skip, so the leading word is not taken for part of a name.
  const uint32_t uCount = heldItems(kPxsNameSize);
  rvNames.reserve(rvNames.size() + uCount);
  char ac[kPxsNameSize];
  // A name may fill all 16 bytes without a terminator, hence the bounded length.
  for (uint32_t i = 0; i < uCount && readItems(ac, kPxsNameSize, 1) == 1; ++i)
    rvNames.emplace_back(ac, strnlen(ac, kPxsNameSize));
}

}  // namespace presets
