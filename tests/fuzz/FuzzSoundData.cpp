// The sound-data loader and its file reader with hostile files, then the tone generator
// playing what was loaded: every program of its lists and a few keys on every channel.
//
// Input: byte 0 picks the files (modulo 8): 0-6 one of the seven files ("TM-62_PCMEC.bin",
// "TM-62_PCM_Info.bin", "TM-62_DrumSampleInfo.bin", "TM-62_ProgramBank.bin",
// "TM-62_UserPCMSoundData.bin", "TM-62_UserDrumSampleInfo.bin", "TM-62_Program.bin") is the
// rest of the input and the other six are the fixture's; 7: all seven from the input, each as
// two bytes of length (little-endian) and its bytes, a file missing once the bytes run out.
// The files lie in a folder of their own on tmpfs.
//
// Findings besides a crash or a sanitizer report: a usable table entry that points outside its
// table, image or wave data; loaded tables larger than the files can describe; a sample
// rendered that is not finite or beyond any sum of the voices' levels.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "soundfix/SoundSet.h"
#include "tonegen/SoundLoader.h"
#include "tonegen/ToneGenerator.h"

namespace {

using tonegen::SoundData;

const char* const kFiles[] = {tonegen::kWaveMemoryFile,  tonegen::kSampleInfoFile, tonegen::kDrumInfoFile,
                              tonegen::kProgramBankFile, tonegen::kUserSoundFile,  tonegen::kUserDrumInfoFile,
                              tonegen::kProgramFile};
constexpr int kFileCount = 7;

struct Folder {
  std::string path;
  soundfix::SoundFiles fixture = soundfix::writeSoundFiles(soundfix::minimalSoundSet());
  int replaced = -2;  // the file the last input replaced (-1 all, -2 none)
};

void write(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
}

Folder& folder();
void removeFolder() {
  for (const char* name : kFiles) unlink((folder().path + "/" + name).c_str());
  rmdir(folder().path.c_str());
}

Folder& folder() {
  static Folder* s_folder = [] {
    Folder* f = new Folder();
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = std::string(shm) + "/m52600-soundXXXXXX";
    if (!mkdtemp(&name[0])) __builtin_trap();
    f->path = name;
    return f;
  }();
  static const bool s_removed = std::atexit(&removeFolder) == 0;
  (void)s_removed;
  return *s_folder;
}

void putFixture(Folder& f, int index) {
  const std::vector<uint8_t>& bytes = f.fixture[kFiles[index]];
  write(f.path + "/" + kFiles[index], bytes.data(), bytes.size());
}

// The seven files of this input into the folder; their total size.
size_t placeFiles(const uint8_t* data, size_t size) {
  Folder& f = folder();
  const int mode = size > 0 ? data[0] % 8 : 0;
  const uint8_t* rest = data + (size > 0);
  size_t left = size > 0 ? size - 1 : 0;
  if (mode < kFileCount) {
    if (f.replaced == -1) {
      for (int i = 0; i < kFileCount; ++i) putFixture(f, i);
    } else if (f.replaced >= 0 && f.replaced != mode) {
      putFixture(f, f.replaced);
    }
    write(f.path + "/" + kFiles[mode], rest, left);
    f.replaced = mode;
    size_t total = left;
    for (int i = 0; i < kFileCount; ++i)
      if (i != mode) total += f.fixture[kFiles[i]].size();
    return total;
  }
  for (int i = 0; i < kFileCount; ++i) {
    const std::string path = f.path + "/" + kFiles[i];
    if (left < 2) {
      unlink(path.c_str());
      continue;
    }
    size_t n = size_t(rest[0]) | size_t(rest[1]) << 8;
    rest += 2;
    left -= 2;
    if (n > left) n = left;
    write(path, rest, n);
    rest += n;
    left -= n;
  }
  f.replaced = -1;
  return size;
}

template <class T>
size_t bytesOf(const std::vector<T>& v) {
  return v.size() * sizeof(T);
}

bool directoryInside(const tonegen::SampleDirectory& dir, size_t words) {
  for (const tonegen::SampleHeader& s : dir.samples)
    if (s.usable && (s.end >= words || s.start > s.end || s.altStart > s.end || (!s.oneShot() && s.loopStart > s.end)))
      return false;
  for (const tonegen::Zone& z : dir.zones)
    if (z.usable && (z.sampleHeader >= dir.samples.size() || !dir.samples[z.sampleHeader].usable)) return false;
  for (const tonegen::Multisample& m : dir.multisamples)
    if (m.usable && size_t(m.firstZone) + m.zoneCount > dir.zones.size()) return false;
  for (const tonegen::DrumSample& d : dir.drumSamples) {
    if (d.group >= 8 && d.group != tonegen::kNoDrumGroup) return false;
    if (d.usable && (d.sampleHeader < 0 || size_t(d.sampleHeader) >= dir.samples.size() ||
                     !dir.samples[size_t(d.sampleHeader)].usable))
      return false;
  }
  return true;
}

// Every usable entry and every record a lookup hands out lies inside its table, image or wave
// data, and the tables are no larger than the files can describe (the wave memory decodes to
// at most 16 words per compressed word, every other record takes bytes of its own).
bool loadedWhole(const SoundData& d, size_t fileBytes) {
  if (!directoryInside(d.factory, d.waveMemory.size()) || !directoryInside(d.user, d.userWaveData.size())) return false;
  const uint8_t* image = d.programImage.data();
  for (uint32_t g = 0; g < tonegen::kBankBlocks * 128; ++g)
    if (const uint8_t* p = d.factoryProgram(g))
      if (p[59] > tonegen::kMaxElements ||
          p + tonegen::kProgramHeadSize + tonegen::kElementSize * p[59] > image + d.programImage.size())
        return false;
  for (uint32_t k = 0; k < 128; ++k)
    if (const uint8_t* p = d.factoryDrumKit(k))
      if (p + tonegen::kDrumKitSize > image + d.programImage.size()) return false;
  const uint8_t* user = d.userProgramImage.data();
  for (int j = 0; j < tonegen::kUserBankCount; ++j)
    for (uint32_t k = 0; k < 130; ++k)
      if (const uint8_t* p = d.userProgram(tonegen::UserBankIndex(j), k))
        if (p + (j == tonegen::kUserDrumBank ? tonegen::kDrumKitSize : tonegen::kProgramHeadSize) >
            user + d.userProgramImage.size())
          return false;
  if (d.romProgramCount != d.romProgramList.size() || d.userProgramListBank1.size() != d.userProgramCounts[0] ||
      d.userProgramListBank2.size() != d.userProgramCounts[1] || d.userProgramListDrum.size() != d.userProgramCounts[2])
    return false;
  const size_t tables = bytesOf(d.factory.samples) + bytesOf(d.factory.zones) + bytesOf(d.factory.multisamples) +
                        bytesOf(d.factory.drumSamples) + bytesOf(d.user.samples) + bytesOf(d.user.zones) +
                        bytesOf(d.user.multisamples) + bytesOf(d.user.drumSamples) + d.programImage.size() +
                        d.userProgramImage.size() + bytesOf(d.userWaveData) + bytesOf(d.romProgramList) +
                        bytesOf(d.userProgramListBank1) + bytesOf(d.userProgramListBank2) +
                        bytesOf(d.userProgramListDrum) + bytesOf(d.variationCounts) + bytesOf(d.firstGlobal) +
                        bytesOf(d.blockBase) + bytesOf(d.blockOffsets);
  // Parsed records are at most a few times their stored size (the headers' 64 bytes become
  // 40, a zone's 20 become 12); the wave memory at most 16 words per compressed word.
  if (tables > 8 * fileBytes || bytesOf(d.waveMemory) > 16 * fileBytes + 64) return false;
  if (d.diagnostics.size() > 256) return false;
  return true;
}

// The first 32 programs of the lists, 16 at a time on the 16 channels, three keys each (lowest,
// middle, highest), rendered a little.
bool playsBounded(const std::shared_ptr<const SoundData>& data) {
  tonegen::STgOptions options;
  options.soundData = data;
  tonegen::CToneGenerator tg(options);
  float buses[6][64];
  float* table[6];
  for (int b = 0; b < 6; ++b) table[b] = buses[b];
  std::vector<const tonegen::ProgramListEntry*> programs;
  for (const auto* list : {&data->romProgramList, &data->userProgramListBank1, &data->userProgramListBank2,
                           &data->userProgramListDrum})
    for (const tonegen::ProgramListEntry& e : *list)
      if (programs.size() < 32) programs.push_back(&e);
  const uint8_t kKeys[] = {0, 60, 127};
  for (size_t p = 0; p < programs.size() || p == 0; p += 16) {
    for (int channel = 0; channel < 16; ++channel) {
      if (p + size_t(channel) < programs.size()) {
        const tonegen::ProgramListEntry& e = *programs[p + size_t(channel)];
        tg.putMidiMessage(0xB0, channel, 0, e.msb & 0x7F, 0);
        tg.putMidiMessage(0xB0, channel, 32, e.lsb & 0x7F, 0);
        tg.putMidiMessage(0xC0, channel, e.program & 0x7F, 0, 0);
      }
      for (uint8_t key : kKeys) tg.putMidiMessage(0x90, channel, key, 100, 0);
    }
    for (int block = 0; block < 4; ++block) {
      tg.render(table, table, 64);
      for (const auto& bus : buses)
        for (float x : bus)
          if (!std::isfinite(x) || std::fabs(x) > 1024.0f) return false;
      if (block == 1)
        for (int channel = 0; channel < 16; ++channel) tg.putMidiMessage(0xB0, channel, 123, 0, 0);
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t fileBytes = placeFiles(data, size);
  auto loaded = std::make_shared<SoundData>();
  tonegen::loadSoundData(folder().path, *loaded);
  if (!loadedWhole(*loaded, fileBytes)) __builtin_trap();
  if (!playsBounded(loaded)) __builtin_trap();
  return 0;
}
