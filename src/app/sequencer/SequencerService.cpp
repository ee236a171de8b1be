#include "app/sequencer/SequencerService.h"

#include <cstdio>
#include <cstdlib>

#include "app/sequencer/SongSequencer.h"

namespace app {
namespace sequencer {
namespace {

// M52600_TRACE_RECORDER=1 prints what reaches the recorder, "[Seq] in: 90 3C 64" (a host
// run's check that keys and MIDI in arrive).
class CSequencerService final : public app::SongSequencer {
 public:
  void initSongSequencer() override { ::initSongSequencer(); }
  void songSequencerTick(uint32_t ms) override { ::songSequencerTick(ms); }
  int getSequencerMidiOutCount() override { return ::getSequencerMidiOutCount(); }
  int getSequencerMidiOutByte() override { return ::getSequencerMidiOutByte(); }
  void closeSongSequencer() override { ::closeSongSequencer(); }
  void songSequencerMidiIn(uint8_t byStatus, uint8_t byData1, uint8_t byData2) override {
    if (m_bTrace) std::printf("[Seq] in: %02X %02X %02X\n", byStatus, byData1, byData2);
    ::songSequencerMidiIn(byStatus, byData1, byData2);
  }

 private:
  // Read once, before any thread: MIDI in can reach the recorder before the pump starts it.
  const bool m_bTrace = [] {
    const char* psz = std::getenv("M52600_TRACE_RECORDER");
    return psz && psz[0] == '1';
  }();
};

}  // namespace

app::SongSequencer& songSequencerService() {
  static CSequencerService* s_po = new CSequencerService();
  return *s_po;
}

}  // namespace sequencer
}  // namespace app
