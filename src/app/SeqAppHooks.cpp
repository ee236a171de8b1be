// The application's side of the sequence handler's calls, until the song sequencer exists:
// it keeps the tempo the engine sets.
#include "Varix/Interfaces/TMI/SeqAppHooks.h"

#include <cstdint>

#include "app/EngineCallbacks.h"

namespace {
int g_nSongTempo = 120;
}  // namespace

int songSequencerSetTempo(int nBpm) {
  app::reportEngineCall("songSequencerSetTempo", nBpm, 0);
  if (nBpm < 30) nBpm = 30;
  if (nBpm > 240) nBpm = 240;
  g_nSongTempo = nBpm;
  // 480 ticks per quarter, in 16.16 ticks per millisecond.
  return static_cast<int>((static_cast<int64_t>(nBpm) * 480 * 65536) / 60000);
}

void notifySongPosition(int, int, int, int, int) {}

int songSequencerGetTempo() { return g_nSongTempo; }
