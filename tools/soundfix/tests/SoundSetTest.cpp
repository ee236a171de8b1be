// The sound fixture's files: the bytes are pinned (the same on the host and the board), the
// SF2 file's structure holds together, and descriptions the formats cannot hold are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "soundfix/Sf2Writer.h"
#include "soundfix/SoundSet.h"

namespace {

// 32-bit FNV-1a: each byte is mixed in before the multiplication, which wraps at 32 bits, so the
// result depends on the order of the bytes as well as their values.
uint32_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

// at() turns a file cut short into std::out_of_range, and so into a failed test, instead of a read
// past the end.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes.at(at)} | uint32_t{bytes.at(at + 1)} << 8 | uint32_t{bytes.at(at + 2)} << 16 |
         uint32_t{bytes.at(at + 3)} << 24;
}

TEST(SoundSet, FilesArePinned) {
  const soundfix::SoundSet set = soundfix::minimalSoundSet();
  soundfix::SoundFiles files = soundfix::writeSoundFiles(set);
  files["soundfix.sf2"] = soundfix::writeSf2(set);
  const std::map<std::string, uint32_t> pinned = {
      {"TM-62_DrumSampleInfo.bin", 1178388544u},     {"TM-62_PCMEC.bin", 226872664u},
      {"TM-62_PCM_Info.bin", 3478101754u},           {"TM-62_Program.bin", 2158487386u},
      {"TM-62_ProgramBank.bin", 1293551371u},        {"TM-62_UserDrumSampleInfo.bin", 1725117732u},
      {"TM-62_UserPCMSoundData.bin", 940279473u},    {"soundfix.sf2", 3651634475u},
  };
  // Equal counts together with every written name being found mean that no file is missing or
  // extra.
  ASSERT_EQ(files.size(), pinned.size());
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(pinned.count(name)) << name;
    // On a mismatch the message shows the new hash, which an intended change of the bytes has to
    // put in the table.
    EXPECT_EQ(fnv1a(bytes), pinned.at(name)) << name << " (" << bytes.size() << " bytes)";
  }
}

// RIFF sizes nest, and the preset, instrument and sample tables end in their terminal records.
TEST(SoundSet, Sf2StructureHoldsTogether) {
  const soundfix::SoundSet set = soundfix::minimalSoundSet();
  const std::vector<uint8_t> sf2 = soundfix::writeSf2(set);
  ASSERT_EQ(std::string(sf2.begin(), sf2.begin() + 4), "RIFF");
  // The RIFF size field leaves out its own eight bytes of tag and size.
  ASSERT_EQ(le32(sf2, 4) + 8, sf2.size());
  std::map<std::string, std::pair<size_t, uint32_t>> chunks;  // tag: offset of data, size
  // The walk starts behind the 12 bytes of RIFF tag, size and form type. A LIST is entered by
  // passing only its 12 header bytes, so its subchunks land in the same flat map.
  for (size_t at = 12; at < sf2.size();) {
    const std::string tag(sf2.begin() + at, sf2.begin() + at + 4);
    const uint32_t size = le32(sf2, at + 4);
    if (tag == "LIST") {
      at += 12;
      continue;
    }
    chunks[tag] = {at + 8, size};
    // Chunks start at even offsets: a size of 5 advances by 8 + 5 + 1 = 14, though the size field
    // still says 5.
    at += 8 + size + size % 2;
  }
  // One preset and one instrument are expected for each program and kit, user banks included; the
  // + 1 below is the closing record.
  const size_t programs = set.programs.size() + set.kits.size() + set.userBank1.size() + set.userBank2.size();
  EXPECT_EQ(chunks.at("phdr").second, 38 * (programs + 1));
  EXPECT_EQ(chunks.at("inst").second, 22 * (programs + 1));
  EXPECT_EQ(chunks.at("shdr").second, 46 * (set.factory.samples.size() + set.user.samples.size() + 1));
  const auto& [shdr, shdrSize] = chunks.at("shdr");
  EXPECT_EQ(std::string(sf2.begin() + shdr + shdrSize - 46, sf2.begin() + shdr + shdrSize - 43), "EOS");
  // The sine: loop over the whole 1200 words, rooted at 69, at 48 kHz.
  EXPECT_EQ(le32(sf2, shdr + 24) - le32(sf2, shdr + 20), 1200u);  // end
  EXPECT_EQ(le32(sf2, shdr + 28), le32(sf2, shdr + 20));          // loop start
  EXPECT_EQ(le32(sf2, shdr + 32), le32(sf2, shdr + 24));          // loop end
  EXPECT_EQ(le32(sf2, shdr + 36), 48000u);
  EXPECT_EQ(sf2.at(shdr + 40), 69);
  // Each sample's 46 guard points lie inside "smpl".
  size_t words = 0;
  for (const auto* bank : {&set.factory, &set.user})
    for (const soundfix::Sample& s : bank->samples) words += s.pcm.size() + 46;
  EXPECT_EQ(chunks.at("smpl").second, 2 * words);
}

// Each case makes one change to a valid set and expects writeSoundFiles to throw
// std::invalid_argument. The missing drum sample uses the first index past the end, the nearest
// value that has to fail.
TEST(SoundSet, RefusesWhatTheFormatsCannotHold) {
  const std::pair<const char*, void (*)(soundfix::SoundSet&)> cases[] = {
      {"a zone of a missing sample", [](soundfix::SoundSet& s) { s.factory.multisamples[0].zones[0].sample = 99; }},
      {"a drum sample of a missing sample", [](soundfix::SoundSet& s) { s.factory.drumSamples[0].sample = -1; }},
      {"five elements", [](soundfix::SoundSet& s) { s.programs[0].elements.resize(5); }},
      {"a variation gap", [](soundfix::SoundSet& s) { s.programs[1].variation = 2; }},
      {"a loop start past the end", [](soundfix::SoundSet& s) { s.factory.samples[0].loopStart = 5000; }},
      {"a drum key twice", [](soundfix::SoundSet& s) { s.kits[0].keys.push_back(s.kits[0].keys[1]); }},
      {"an element of a missing multisample", [](soundfix::SoundSet& s) { s.userBank1[0].elements[0].wave.multisample = 7; }},
      {"a drum key of a missing drum sample", [](soundfix::SoundSet& s) { s.kits[1].keys[0].drumSample = int(s.factory.drumSamples.size()); }},
      {"a drum key tuned past a signed byte", [](soundfix::SoundSet& s) { s.kits[0].keys[1].coarse = 64; }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    // The set is built anew in each round; otherwise the first damage would stay and make later
    // cases throw for the wrong reason.
    soundfix::SoundSet set = soundfix::minimalSoundSet();
    damage(set);
    EXPECT_THROW(soundfix::writeSoundFiles(set), std::invalid_argument);
  }
}

}  // namespace
