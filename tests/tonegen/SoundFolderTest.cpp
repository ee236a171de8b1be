// The sound-data files read from a preset folder through the chunk reader: the fixture loads
// as it does from memory, and files that are cut or claim more than they hold are fenced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/tonegen/SoundFixtureKit.h"

namespace {

class SoundFolder : public ::testing::Test {
 protected:
  // Builds the sound files in memory. Nothing reaches the folder until a test calls write(), so a
  // test can damage files_ first or leave the folder empty. mkdtemp replaces the X's in place,
  // which is why the pattern is a writable array.
  void SetUp() override {
    char pattern[] = "/tmp/soundfolderXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    files_ = soundfix::writeSoundFiles(soundfix::minimalSoundSet());
  }
  void TearDown() override {
    // Goes by the names in files_, so a test may change a file's bytes but must not drop its entry
    // after write(): a leftover file would make rmdir fail. Removing a file that was not written
    // fails without harm.
    for (const auto& entry : files_) std::remove((dir_ + "/" + entry.first).c_str());
    rmdir(dir_.c_str());
  }
  void write() {
    for (const auto& [name, bytes] : files_) {
      FILE* file = std::fopen((dir_ + "/" + name).c_str(), "wb");
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      std::fclose(file);
    }
  }

  std::string dir_;
  soundfix::SoundFiles files_;
};

bool reported(const tonegen::SoundData& data, const std::string& text) {
  for (const std::string& line : data.diagnostics)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(SoundFolder, FixtureLoadsAsFromMemory) {
  write();
  tonegen::SoundData fromFiles, fromMemory;
  tonegen::loadSoundData(dir_, fromFiles);
  soundkit::load(files_, fromMemory);
  // The message after << is evaluated when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(fromFiles.diagnostics.empty()) << fromFiles.diagnostics.front();
  soundkit::checkInvariants(fromFiles);
  EXPECT_EQ(fromFiles.waveMemory, fromMemory.waveMemory);
  EXPECT_EQ(fromFiles.programImage, fromMemory.programImage);
  EXPECT_EQ(fromFiles.userProgramImage, fromMemory.userProgramImage);
  EXPECT_EQ(fromFiles.userWaveData, fromMemory.userWaveData);
  EXPECT_EQ(fromFiles.blockOffsets, fromMemory.blockOffsets);
  EXPECT_EQ(fromFiles.romProgramCount, 10u);
  EXPECT_EQ(fromFiles.userProgramTotal, 4u);
  EXPECT_EQ(fromFiles.factory.drumSamples.size(), 8u);
}

TEST_F(SoundFolder, MissingFilesGiveEmptyTablesSilently) {
  tonegen::SoundData data;
  tonegen::loadSoundData(dir_, data);
  EXPECT_TRUE(data.diagnostics.empty());
  EXPECT_TRUE(data.waveMemory.empty());
  EXPECT_EQ(data.romProgramCount, 0u);
  EXPECT_EQ(data.factoryProgram(0), nullptr);
  EXPECT_EQ(data.factoryDrumKit(0), nullptr);
}

TEST_F(SoundFolder, CutAndOverlongChunksReadOnlyWhatTheFileHolds) {
  std::vector<uint8_t>& info = files_.at(tonegen::kSampleInfoFile);
  const soundkit::ChunkSpan drum = soundkit::spanOf(info, "drum");
  info.resize(drum.start + 8 + 32 * 2 + 10);  // two whole drum samples and a piece of the third
  std::vector<uint8_t>& bank = files_.at(tonegen::kProgramBankFile);
  // Sets the length that follows the 4-byte tag, low byte first: FF FF FF 7F reads as 0x7FFFFFFF.
  // Both edits go through references into files_, so they have to come before write().
  for (int i = 0; i < 4; ++i) bank[4 + i] = i == 3 ? 0x7F : 0xFF;  // "prgb" claims 2 GiB
  write();
  tonegen::SoundData data;
  tonegen::loadSoundData(dir_, data);
  soundkit::checkInvariants(data);
  EXPECT_EQ(data.factory.drumSamples.size(), 2u);
  EXPECT_TRUE(reported(data, "chunk \"drum\" is cut off"));
  EXPECT_TRUE(reported(data, "chunk \"prgb\" is cut off"));
  // The image is what the file holds past the 8-byte chunk header, not the length claimed.
  EXPECT_EQ(data.programImage.size(), bank.size() - 8);
  EXPECT_NE(data.factoryProgram(0), nullptr);
}

}  // namespace
