// Reading the sound-data files through ChunkFile. Reads stay inside each chunk, and a payload
// is allocated only as large as the file holds it, whatever its length field says.
#include <algorithm>

#include "Utility/ChunkFile.h"
#include "tonegen/SoundLoader.h"

namespace tonegen {
namespace {

constexpr int kReadBlock = 1 << 20;

// The declared length is kept beside the bytes so that payloadOf can tell a cut-off chunk. With
// 800 bytes declared and 500 left in the file, 500 are allocated and read.
void readPayload(ChunkFile& file, ChunkPayload& payload) {
  payload.declared = file.payloadLength();
  file.enterChunk();
  const int64_t held = std::min<int64_t>(file.remaining(), payload.declared);
  payload.bytes.resize(static_cast<size_t>(std::max<int64_t>(held, 0)));
  size_t done = 0;
  while (done < payload.bytes.size()) {
    const int want = static_cast<int>(std::min<size_t>(kReadBlock, payload.bytes.size() - done));
    const int got = file.read(payload.bytes.data() + done, want);
    // A failed or early-ending read leaves the loop, and the resize below drops the bytes that
    // were never filled.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  payload.bytes.resize(done);
}

}  // namespace

SoundFileSet readSoundFiles(const std::string& folder) {
  SoundFileSet files;
  for (const char* name : {kWaveMemoryFile, kSampleInfoFile, kDrumInfoFile, kProgramBankFile,
                           kUserSoundFile, kUserDrumInfoFile, kProgramFile}) {
    const std::string path = folder + "/" + name;
    ChunkFile file(path.c_str());
    // A file that does not open gets no entry in the set, so payloadOf answers null for each of
    // its chunks.
    if (!file.isOpen()) continue;
    SoundFile& sound = files[name];
    sound.opened = true;
    for (const std::string& tag : chunkTagsOf(name)) {
      // The user wave words are in a "data" chunk after "pcmd", so "pcmd" has to be found first.
      const bool found = tag == kUserWaveChunk ? file.findChunk("pcmd") && file.findNextChunk("data")
                                               : file.findChunk(tag.c_str());
      if (found) readPayload(file, sound.chunks[tag]);
    }
  }
  return files;
}

void loadSoundData(const std::string& folder, SoundData& data) {
  buildSoundData(readSoundFiles(folder), data);
}

}  // namespace tonegen
