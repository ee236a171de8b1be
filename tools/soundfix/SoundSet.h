// A sound set described in C++ and written in the instrument's stored formats: the factory
// wave memory and directory, the program image and list, and the user banks with their own
// wave data and directory.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soundfix {

constexpr int kSampleRate = 48000;

// One sample. It plays from its first word; a looping sample loops from loopStart to its end.
struct Sample {
  std::string name;
  std::vector<int16_t> pcm;
  uint32_t loopStart = 0;
  bool oneShot = false;
  int rootKey = 60;     // for the SF2 file; the zone carries the instrument's root key
  int tuningCents = 0;  // correction that brings the sample to its root key
};

struct Zone {
  int sample = 0;
  int highKey = 127;
  int level = 127;
};

// A multisample: its zones, sorted by highest key. Root key and tuning come from the sample.
struct Multisample {
  std::vector<Zone> zones;
};

struct DrumSample {
  int sample = 0;
  int32_t group = -1;  // the drum-instrument group as "drsi" stores it; -1 none
};

// Samples, multisamples and drum samples over one wave area (factory or user).
struct SoundBank {
  std::vector<Sample> samples;
  std::vector<Multisample> multisamples;
  std::vector<DrumSample> drumSamples;
};

// A wave reference: a multisample of the factory or the user bank.
struct Wave {
  int multisample = 0;
  bool user = false;
};

struct Element {
  Wave wave;           // at or above the velocity split
  Wave softWave;       // below the velocity split
  int velocitySplit = 0;
  int velocityLow = 1, velocityHigh = 127;
  int octave = 0, semitone = 0, fineCents = 0;
};

// The effect settings a program carries for effect group 1 (slots 2 and 3).
struct ProgramEffects {
  std::array<uint8_t, 17> slot2{};  // 16 packed bytes, then the effect number
  std::array<uint8_t, 17> slot3{};
  int chainLevel = 0;               // 0-127
  bool offMainBus = false;          // the part sounds only on its effect sends
  int chorusSend = 0;
  int reverbSend = 40;
};

struct Program {
  std::string name;
  int program = 0;    // program number 0-127
  int variation = 0;  // bank LSB of a factory program
  std::vector<Element> elements;
  ProgramEffects effects = {};
};

struct DrumKey {
  int key = 0;
  int drumSample = 0;
  bool user = false;       // a drum sample of the user bank
  int exclusiveGroup = 0;  // 0 none
  int borrowOffset = -1;   // >= 0: the key has no data of its own and borrows a later record
  int coarse = 0;          // semitones, -64 to 63: a sample played away from its rate
};

struct Kit {
  std::string name;
  int number = 0;  // the kit number (program number of bank 120)
  std::vector<DrumKey> keys;
};

struct SoundSet {
  SoundBank factory;
  SoundBank user;
  std::vector<Program> programs;  // factory melodic programs
  std::vector<Kit> kits;          // factory drum kits
  std::vector<Program> userBank1, userBank2;
  std::vector<Kit> userDrumBank;
};

// The file names and their bytes.
using SoundFiles = std::map<std::string, std::vector<uint8_t>>;

// The seven sound-data files of the set. Throws std::invalid_argument on a description the
// formats cannot hold (indices out of range, too many elements, programs out of order).
SoundFiles writeSoundFiles(const SoundSet& set);

// Pieces of the files, for tests that build damaged or unusual sets.
std::vector<uint8_t> programRecord(const Program& program);
std::vector<uint8_t> kitRecord(const Kit& kit);
// The user program image: one block per bank (user bank 1, user bank 2, user drum bank).
std::vector<uint8_t> userProgramImage(const std::vector<std::vector<std::vector<uint8_t>>>& banks);

// The fixture's minimal set: sine, saw and square programs, a sample with a 20-word loop, a
// one-shot, a two-element and a velocity-split program, kits 0 and 64, and the user banks.
SoundSet minimalSoundSet();

// The demo board's set: the minimal set and the programs the demo presets choose that it lacks
// (a celesta, an organ, two basses).
SoundSet demoSoundSet();

}  // namespace soundfix
