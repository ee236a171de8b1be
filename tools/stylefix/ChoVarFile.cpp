/*
 * Collects named payloads and encodes them as an "info" chunk of lengths and names, followed by a
 * "data" chunk with the payloads. The entries hold no offset, so a payload's place follows from
 * the lengths before it, and both loops in Encode must walk the entries in the same order.
 */
#include "stylefix/ChoVarFile.h"

#include "stylefix/ByteWriter.h"

#include <cstdio>
#include <stdexcept>

namespace stylefix {

namespace {

void PutTag(CByteWriter& rWriter, const char (&rkacTag)[5]) {
  for (unsigned u = 0; u < 4; ++u) {
    rWriter.PutByte(static_cast<uint8_t>(rkacTag[u]));
  }
}

}  // namespace

void CChoVarFile::AddResource(const std::string& rkName, std::vector<uint8_t> abyPayload) {
  if (rkName.size() >= kNameBlockSize) {
    throw std::invalid_argument("CChoVarFile::AddResource - name longer than 15 characters");
  }
  if (abyPayload.empty()) {
    throw std::invalid_argument("CChoVarFile::AddResource - empty payload");
  }
  m_atEntries.push_back(SEntry{rkName, std::move(abyPayload)});
}

std::vector<uint8_t> CChoVarFile::Encode() const {
  CByteWriter oWriter;
  PutTag(oWriter, "info");
  oWriter.PutDWord(8 + kInfoEntrySize * static_cast<uint32_t>(m_atEntries.size()));
  for (const SEntry& rkEntry : m_atEntries) {
    oWriter.PutDWord(0);
    oWriter.PutDWord(static_cast<uint32_t>(rkEntry.abyPayload.size()));
    for (unsigned u = 0; u < kNameBlockSize; ++u) {
      oWriter.PutByte(u < rkEntry.sName.size() ? static_cast<uint8_t>(rkEntry.sName[u]) : 0);
    }
  }
  PutTag(oWriter, "data");
  const uint32_t dwDataLength = oWriter.Size();
  oWriter.PutDWord(0);
  for (const SEntry& rkEntry : m_atEntries) {
    oWriter.PutBytes(rkEntry.abyPayload);
  }
  // dwDataLength is the offset of the length field, four bytes behind the start of the tag, so a
  // single 10-byte payload gives 50 - (36 - 4) = 18: header and payload.
  oWriter.PatchDWord(dwDataLength, oWriter.Size() - (dwDataLength - 4));
  return oWriter.Release();
}

bool CChoVarFile::WriteFile(const std::string& rkPath) const {
  const std::vector<uint8_t> abyFile = Encode();
  std::FILE* pFile = std::fopen(rkPath.c_str(), "wb");
  if (pFile == nullptr) {
    return false;
  }
  const bool bWritten = std::fwrite(abyFile.data(), 1, abyFile.size(), pFile) == abyFile.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only then.
  return std::fclose(pFile) == 0 && bWritten;
}

}  // namespace stylefix
