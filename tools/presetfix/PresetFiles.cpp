/*
 * Turns presets held in memory into the bytes of a chunk file. A file's Encode has Chunks build
 * the tagged payloads, and JoinChunks then puts a header before each and strings them together in
 * list order. A performance clears its whole record, then hands each track and PXS a pointer to
 * its own slot. WriteBytes takes the finished bytes.
 */
#include "presetfix/PresetFiles.h"

#include <cstdio>
#include <cstring>

namespace presetfix {
namespace {

void Put32(uint8_t* pby, uint32_t u) {
  for (int i = 0; i < 4; ++i) pby[i] = uint8_t(u >> (8 * i));
}

// Longer text is cut at uSize and shorter text is padded with zeros; text that fills the field
// gets no terminating zero, so a reader has to go by the width.
void PutText(uint8_t* pby, const std::string& rks, uint32_t uSize) {
  for (uint32_t i = 0; i < uSize; ++i) pby[i] = i < rks.size() ? uint8_t(rks[i]) : 0;
}

std::vector<uint8_t> Names(const std::vector<std::string>& rkv, uint32_t uSize) {
  std::vector<uint8_t> v(rkv.size() * uSize);
  for (size_t i = 0; i < rkv.size(); ++i) PutText(&v[i * uSize], rkv[i], uSize);
  return v;
}

SChunk PxsNameChunk(const std::vector<std::string>& rkvNames) {
  SChunk t{"pxsn", std::vector<uint8_t>(4, 0)};
  const std::vector<uint8_t> v = Names(rkvNames, kPxsNameSize);
  t.payload.insert(t.payload.end(), v.begin(), v.end());
  return t;
}

}  // namespace

// The caller provides 37 writable bytes. Clearing them first leaves the bytes that no field
// covers, such as 6, 7 and 10, at zero whatever the buffer held.
void STrack::EncodeInto(uint8_t* pby) const {
  std::memset(pby, 0, kTrackParamsSize);
  Put32(pby + 0, flags);
  pby[4] = velocityLow;
  pby[5] = velocityHigh;
  pby[8] = bankMsb;
  pby[9] = bankLsb;
  pby[11] = program;
  pby[12] = volume;
  pby[13] = uint8_t(pan);
  pby[14] = fineTune;
  pby[15] = uint8_t(transpose);
  std::memcpy(pby + 16, sound.data(), 8);
  pby[24] = monoPoly;
  pby[26] = effectGroup;
  pby[27] = reverbSend;
  pby[28] = chorusSend;
  Put32(pby + 32, control);
  pby[36] = bendRange;
}

void SPxs::EncodeInto(uint8_t* pby) const {
  std::memset(pby, 0, kPxsSize);
  pby[0] = number;
  pby[5] = ensembleSwitch;
  pby[7] = ensembleType;
  pby[8] = uint8_t(ensembleDynamics);
  for (int i = 0; i < 3; ++i) pby[12 + 2 * i] = ensembleParts[size_t(i)];
  std::memcpy(pby + 57, scale.data(), scale.size());
  std::memcpy(pby + 71, effectGroup.data(), effectGroup.size());
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i].EncodeInto(pby + 113 + i * kTrackParamsSize);
}

std::vector<uint8_t> SStylePerformance::Encode() const {
  std::vector<uint8_t> v(kStylePerformanceSize, 0);
  v[30] = resourceRow;
  v[31] = resourceColumn;
  v[32] = styleSound;
  v[33] = tempo;
  v[34] = startVariation;
  v[35] = startElement;
  std::memcpy(&v[37], arrangerSettings.data(), arrangerSettings.size());
  std::memcpy(&v[86], effectGroup.data(), effectGroup.size());
  // The tracks end at 128 + 8 * 37 = 424, just where the first PXS starts; the four PXS end at
  // 1468, which leaves the last four bytes zero.
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i].EncodeInto(&v[128 + i * kTrackParamsSize]);
  for (size_t i = 0; i < pxs.size(); ++i) pxs[i].EncodeInto(&v[424 + i * kPxsSize]);
  return v;
}

std::vector<uint8_t> JoinChunks(const std::vector<SChunk>& rkvChunks) {
  std::vector<uint8_t> v;
  for (const SChunk& rk : rkvChunks) {
    uint8_t abyHeader[8];
    PutText(abyHeader, rk.tag, 4);
    // An override changes only the stored length, while the payload is still written in full. Zero
    // counts as an override: only a negative value asks for the computed length.
    Put32(abyHeader + 4, rk.lengthOverride >= 0 ? uint32_t(rk.lengthOverride) : uint32_t(8 + rk.payload.size()));
    v.insert(v.end(), abyHeader, abyHeader + 8);
    v.insert(v.end(), rk.payload.begin(), rk.payload.end());
  }
  return v;
}

bool WriteBytes(const std::string& rkPath, const std::vector<uint8_t>& rkvBytes) {
  std::FILE* pFile = std::fopen(rkPath.c_str(), "wb");
  if (!pFile) return false;
  const bool bWritten = rkvBytes.empty() || std::fwrite(rkvBytes.data(), 1, rkvBytes.size(), pFile) == rkvBytes.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail to be written only then.
  return std::fclose(pFile) == 0 && bWritten;
}

std::vector<SChunk> CStylePerformanceFile::Chunks() const {
  SChunk tData{"stpf", {}};
  for (const SStylePerformance& rk : performances) {
    const std::vector<uint8_t> v = rk.Encode();
    tData.payload.insert(tData.payload.end(), v.begin(), v.end());
  }
  std::vector<SChunk> vChunks{tData};
  if (withPxsNames) vChunks.push_back(PxsNameChunk(pxsNames));
  return vChunks;
}

std::vector<SChunk> CKeyboardSetFile::Chunks() const {
  SChunk tNames{"name", std::vector<uint8_t>(sets.size() * kNameSize)};
  SChunk tData{"data", std::vector<uint8_t>(sets.size() * kKeyboardSetDataSize, 0)};
  for (size_t i = 0; i < sets.size(); ++i) {
    PutText(&tNames.payload[i * kNameSize], sets[i].name, kNameSize);
    // The PXS sits at byte 424 of its block, as the first PXS does in a style performance; the
    // rest of the block stays zero.
    sets[i].pxs.EncodeInto(&tData.payload[i * kKeyboardSetDataSize + 424]);
  }
  return {tNames, tData};
}

std::vector<SChunk> CMusicStyleFile::Chunks() const {
  // Blocks of 32 names: 16 music styles' names, then 16 the instrument skips (written here as
  // the same names with a "~" in front, so that a reader that takes them shows it).
  const size_t uBlocks = (styles.size() + 15) / 16;
  // Whole blocks are allocated first because the loop also writes 16 slots further on, which may
  // lie past the final length: with 20 styles, index 16 goes to slots 32 and 48, and the cut to 40
  // names drops the second.
  SChunk tNames{"name", std::vector<uint8_t>(uBlocks * 32 * kNameSize, 0)};
  for (size_t i = 0; i < styles.size(); ++i) {
    const size_t uSlot = i / 16 * 32 + i % 16;
    PutText(&tNames.payload[uSlot * kNameSize], styles[i].name, kNameSize);
    PutText(&tNames.payload[(uSlot + 16) * kNameSize], "~" + styles[i].name, kNameSize);
  }
  // The stored length gives the count, 48 bytes per music style: the chunk ends after 2N
  // names, which still holds every named slot of a last, partial block.
  tNames.payload.resize(styles.size() * 2 * kNameSize);
  SChunk tData{"data", {}};
  for (const SEntry& rk : styles) {
    const std::vector<uint8_t> v = rk.performance.Encode();
    tData.payload.insert(tData.payload.end(), v.begin(), v.end());
  }
  std::vector<SChunk> vChunks{tNames, tData};
  if (withPxsNames) vChunks.push_back(PxsNameChunk(pxsNames));
  return vChunks;
}

}  // namespace presetfix
