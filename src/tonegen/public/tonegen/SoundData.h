// The tone generator's sound data in memory: the decoded factory wave memory, the sample
// directories, the program images with their directory, the user banks and the program
// lists that number and name every sound. Everything indexed from the data was checked
// once at load; entries that point outside their table, image or wave data are marked
// unusable, and the lookups below answer null for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tonegen {

// A sample ("smpl", 64 bytes). Positions are in 16-bit words of its wave area.
struct SampleHeader {
  int16_t pitchCorrection = 0;  // 1/128 semitone
  int16_t loopPitchOffset = 0;  // 1/256 semitone, for the looped part
  uint8_t flags = 0;
  uint32_t start = 0, altStart = 0, loopStart = 0, end = 0, reverseEnd = 0, reverseStart = 0;
  bool usable = false;         // forward play stays inside the wave area
  bool reverseUsable = false;  // reverse play stays inside it too
  bool oneShot() const { return (flags & 0x20) != 0; }
};

// A zone of a multisample ("rel ", 20 bytes).
struct Zone {
  uint16_t sampleHeader = 0;
  int8_t highKey = 0;
  int8_t rootKey = 0;
  int16_t tuning = 0;  // half-cents
  uint8_t level = 0;
  bool usable = false;
};

// A multisample ("ms  ", 28 bytes): a run of consecutive zones. A usable multisample may hold
// unusable zones; a voice that lands on one is freed.
struct Multisample {
  uint16_t firstZone = 0;
  uint8_t zoneCount = 0;
  bool usable = false;
};

constexpr uint8_t kNoDrumGroup = 255;

// A drum sample ("drum", 32 bytes).
struct DrumSample {
  int16_t sampleHeader = 0;
  uint8_t group = kNoDrumGroup;  // drum-instrument group 0-7, or kNoDrumGroup
  bool usable = false;
};

struct SampleDirectory {
  std::vector<SampleHeader> samples;
  std::vector<Zone> zones;
  std::vector<Multisample> multisamples;
  std::vector<DrumSample> drumSamples;
};

// One entry of a program list: name, bank MSB, bank LSB, program number, flags.
struct ProgramListEntry {
  char name[12];
  uint8_t msb, lsb, program, flags;
};
static_assert(sizeof(ProgramListEntry) == 16, "program list entries are 16 bytes");

enum UserBankIndex { kUserBank1 = 0, kUserBank2 = 1, kUserDrumBank = 2, kUserBankCount = 3 };

// One bank block of the user program image: its start and its records' payload offsets.
struct UserBank {
  uint32_t start = 0;
  std::vector<uint32_t> recordOffsets;  // from the block start
  std::vector<uint32_t> recordSizes;    // payload bytes
  std::vector<uint8_t> recordUsable;
};

// Sizes of the program records the lookups hand out.
constexpr uint32_t kProgramHeadSize = 74;  // name, flags, effects, common block
constexpr uint32_t kElementSize = 152;
constexpr uint32_t kMaxElements = 4;
constexpr uint32_t kDrumKeysOffset = 226;
constexpr uint32_t kDrumKeySize = 32;
constexpr uint32_t kDrumKitSize = kDrumKeysOffset + 128 * kDrumKeySize;
constexpr uint32_t kDrumKitBlock = 6;  // block of the drum kits in "pcgo" and "bnko"
constexpr uint32_t kBankBlocks = 7;

struct SoundData {
  std::vector<int16_t> waveMemory;  // decoded factory wave memory
  SampleDirectory factory;

  std::vector<uint8_t> programImage;
  std::vector<uint32_t> variationCounts;  // "vari": per program number of the melodic bank
  std::vector<uint32_t> firstGlobal;      // "prgo": per program number
  std::vector<uint32_t> blockBase;        // "pcgo": per block of 128 global numbers
  std::vector<uint32_t> blockOffsets;     // "bnko": up to 7 blocks of 128
  std::vector<uint8_t> blockOffsetUsable;

  std::vector<uint8_t> userProgramImage;
  std::array<UserBank, kUserBankCount> userBanks;
  SampleDirectory user;
  std::vector<int16_t> userWaveData;

  std::vector<ProgramListEntry> romProgramList;
  uint32_t romProgramCount = 0;
  std::vector<ProgramListEntry> userProgramListBank1, userProgramListBank2, userProgramListDrum;
  std::array<uint32_t, kUserBankCount> userProgramCounts{};
  uint32_t userProgramTotal = 0;

  std::vector<std::string> diagnostics;  // what the loader reported, in order

  // "vari" and "prgo" entries of program n (0 when missing).
  uint32_t variations(uint32_t program) const;
  uint32_t firstGlobalNumber(uint32_t program) const;
  // Program records, null when missing or unusable.
  const uint8_t* factoryProgram(uint32_t globalNumber) const;
  const uint8_t* factoryDrumKit(uint32_t kit) const;
  const uint8_t* userProgram(UserBankIndex bank, uint32_t index) const;
};

}  // namespace tonegen
