// Loader of the seven sound-data files from the preset folder. Reading (the chunk files) and
// building the tables are apart: buildSoundData works on the chunk payloads alone, so every
// check of the data sits in one place and does not depend on how the bytes were read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tonegen/SoundData.h"

namespace tonegen {

extern const char* const kWaveMemoryFile;       // "TM-62_PCMEC.bin"
extern const char* const kSampleInfoFile;       // "TM-62_PCM_Info.bin"
extern const char* const kDrumInfoFile;         // "TM-62_DrumSampleInfo.bin"
extern const char* const kProgramBankFile;      // "TM-62_ProgramBank.bin"
extern const char* const kUserSoundFile;        // "TM-62_UserPCMSoundData.bin"
extern const char* const kUserDrumInfoFile;     // "TM-62_UserDrumSampleInfo.bin"
extern const char* const kProgramFile;          // "TM-62_Program.bin"
// Key of the user wave data: the first "data" chunk after "pcmd".
extern const char* const kUserWaveChunk;

// A chunk's payload as read, and the payload size its header claims.
struct ChunkPayload {
  std::vector<uint8_t> bytes;
  uint64_t declared = 0;
};

struct SoundFile {
  bool opened = false;
  std::map<std::string, ChunkPayload> chunks;  // by tag (the first chunk of each tag)
  const ChunkPayload* chunk(const std::string& tag) const;
};

using SoundFileSet = std::map<std::string, SoundFile>;  // by file name

// The chunks the loader reads, per file.
const std::vector<std::string>& chunkTagsOf(const std::string& fileName);

// Reads the chunks of the seven files in `folder`. A payload is read only as far as the file
// holds it, so no allocation is larger than the file.
SoundFileSet readSoundFiles(const std::string& folder);

// Builds the tables from the payloads (which it consumes). Problems are reported as "[TG] "
// lines on standard output and kept in data.diagnostics; what is whole is loaded.
void buildSoundData(SoundFileSet files, SoundData& data);

// readSoundFiles and buildSoundData.
void loadSoundData(const std::string& folder, SoundData& data);

}  // namespace tonegen
