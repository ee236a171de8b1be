// A Standard MIDI File: read and checked, loaded into song memory when accepted, played for a
// few measures and written back as a track.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/sequencer/SmfReader.h"
#include "app/sequencer/SmfWriter.h"
#include "app/sequencer/SongSequencer.h"

// The same bytes take two routes: straight from memory through the reader, then through a
// temporary file into a sequencer that lives across inputs and is therefore initialised again for
// each one. A file the reader refuses still goes to the sequencer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  using namespace app::sequencer;
  static SongSequencer* s_po = new SongSequencer();
  static const std::string s_sPath = "/tmp/m52600-fuzz-smf-" + std::to_string(getpid()) + ".mid";
  SmfReader oReader;
  unsigned uSum = 0;
  if (oReader.openBytes(pkbyData, uSize) == 0) {
    SSmfEvent t;
    while (oReader.next(t) == 0) uSum += t.byStatus + t.wSysExLength;
  }
  FILE* poFile = std::fopen(s_sPath.c_str(), "wb");
  if (!poFile) return 0;
  std::fwrite(pkbyData, 1, uSize, poFile);
  std::fclose(poFile);
  s_po->initialize(64);
  if (s_po->loadSmf(s_sPath.c_str()) == 0) {
    s_po->setTempo(240);
    s_po->start();
    uint32_t dwMs = 0;
    // The clock advances before each tick, so the sequencer sees 8, 16 and so on up to 8000 ms.
    // Pending MIDI output is drained after every tick so that it doesn't pile up.
    for (int i = 0; i < 1000; ++i) {
      s_po->tick(dwMs += 8);
      while (s_po->midiOutCount() > 0) uSum += unsigned(s_po->midiOutByte());
    }
    std::vector<SSongEvent> vSong(SongSequencer::knMemoryEvents);
    // Only the first n entries are passed on; the rest of the buffer stays value-initialised.
    const int n = s_po->copySong(vSong.data(), int(vSong.size()));
    std::vector<uint8_t> vTrack;
    buildSmfTrack(vSong.data(), n, vTrack);
    uSum += unsigned(vTrack.size());
  }
  std::remove(s_sPath.c_str());
  return int(uSum & 0);
}
