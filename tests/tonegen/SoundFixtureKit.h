// Helpers of the sound-data tests: the fixture's files as a loader input, the chunks of a
// file for damaging it, and the invariants every load must keep whatever the input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "soundfix/SoundSet.h"
#include "tonegen/SoundData.h"
#include "tonegen/SoundLoader.h"

namespace soundkit {

struct ChunkSpan {
  std::string tag;
  size_t start;     // offset of the chunk header in the file
  uint64_t length;  // as its header says, header included
};

// The chunks of a file, walked by their length fields until the bytes end.
inline std::vector<ChunkSpan> chunksOf(const std::vector<uint8_t>& bytes) {
  std::vector<ChunkSpan> spans;
  for (size_t at = 0; bytes.size() - at >= 8;) {
    const uint64_t length = uint64_t{bytes[at + 4]} | uint64_t{bytes[at + 5]} << 8 |
                            uint64_t{bytes[at + 6]} << 16 | uint64_t{bytes[at + 7]} << 24;
    spans.push_back({std::string(bytes.begin() + at, bytes.begin() + at + 4), at, length});
    if (length < 8 || length > bytes.size() - at) break;
    at += length;
  }
  return spans;
}

inline const ChunkSpan& spanOf(const std::vector<uint8_t>& bytes, const std::string& tag) {
  static std::vector<ChunkSpan> spans;
  spans = chunksOf(bytes);
  for (const ChunkSpan& span : spans)
    if (span.tag == tag) return span;
  ADD_FAILURE() << "no chunk " << tag;
  return spans.front();
}

// The loader's input for files in memory: the first chunk of each tag the loader reads, with
// a cut payload where the bytes end early.
inline tonegen::SoundFileSet toFileSet(const soundfix::SoundFiles& files) {
  tonegen::SoundFileSet set;
  for (const auto& [name, bytes] : files) {
    const std::vector<std::string>& tags = tonegen::chunkTagsOf(name);
    if (tags.empty()) continue;
    tonegen::SoundFile& file = set[name];
    file.opened = true;
    bool afterPcmd = false;
    for (const ChunkSpan& span : chunksOf(bytes)) {
      if (span.length < 8) break;
      std::string key = span.tag;
      if (span.tag == "pcmd") afterPcmd = true;
      if (span.tag == "data" && afterPcmd) key = tonegen::kUserWaveChunk;
      if (file.chunks.count(key) || std::find(tags.begin(), tags.end(), key) == tags.end()) continue;
      tonegen::ChunkPayload& payload = file.chunks[key];
      payload.declared = span.length - 8;
      const size_t held = std::min<uint64_t>(payload.declared, bytes.size() - span.start - 8);
      payload.bytes.assign(bytes.begin() + span.start + 8, bytes.begin() + span.start + 8 + held);
    }
  }
  return set;
}

inline void load(const soundfix::SoundFiles& files, tonegen::SoundData& data) {
  tonegen::buildSoundData(toFileSet(files), data);
}

inline void checkDirectory(const tonegen::SampleDirectory& dir, size_t words) {
  for (const tonegen::SampleHeader& s : dir.samples)
    if (s.usable) {
      EXPECT_LT(s.end, words);
      EXPECT_LE(s.start, s.end);
      EXPECT_LE(s.altStart, s.end);
      if (!s.oneShot()) { EXPECT_LE(s.loopStart, s.end); }
    }
  for (const tonegen::Zone& z : dir.zones)
    if (z.usable) { EXPECT_TRUE(dir.samples.at(z.sampleHeader).usable); }
  for (const tonegen::Multisample& m : dir.multisamples)
    if (m.usable) { EXPECT_LE(size_t{m.firstZone} + m.zoneCount, dir.zones.size()); }
  for (const tonegen::DrumSample& d : dir.drumSamples) {
    EXPECT_TRUE(d.group < 8 || d.group == tonegen::kNoDrumGroup);
    if (d.usable) { EXPECT_TRUE(dir.samples.at(static_cast<size_t>(d.sampleHeader)).usable); }
  }
}

// What the tone generator relies on: every usable entry and every record a lookup hands out
// lies inside its table, image or wave area.
inline void checkInvariants(const tonegen::SoundData& data) {
  checkDirectory(data.factory, data.waveMemory.size());
  checkDirectory(data.user, data.userWaveData.size());
  const uint8_t* image = data.programImage.data();
  for (uint32_t g = 0; g < 6 * 128; ++g)
    if (const uint8_t* p = data.factoryProgram(g)) {
      EXPECT_LE(p + tonegen::kProgramHeadSize + tonegen::kElementSize * p[59], image + data.programImage.size());
      EXPECT_LE(p[59], tonegen::kMaxElements);
    }
  for (uint32_t k = 0; k < 128; ++k)
    if (const uint8_t* p = data.factoryDrumKit(k)) { EXPECT_LE(p + tonegen::kDrumKitSize, image + data.programImage.size()); }
  const uint8_t* user = data.userProgramImage.data();
  for (int j = 0; j < tonegen::kUserBankCount; ++j)
    for (uint32_t k = 0; k < 130; ++k)
      if (const uint8_t* p = data.userProgram(static_cast<tonegen::UserBankIndex>(j), k)) {
        EXPECT_LE(p + (j == tonegen::kUserDrumBank ? tonegen::kDrumKitSize : tonegen::kProgramHeadSize),
                  user + data.userProgramImage.size());
      }
  EXPECT_EQ(data.userProgramListBank1.size(), data.userProgramCounts[0]);
  EXPECT_EQ(data.userProgramListBank2.size(), data.userProgramCounts[1]);
  EXPECT_EQ(data.userProgramListDrum.size(), data.userProgramCounts[2]);
  EXPECT_EQ(data.romProgramCount, data.romProgramList.size());
}

}  // namespace soundkit
