#pragma once
// What the song sequencer asks of subsystems built beside it: the song page's transport, the
// combined song list's selection, the performance state the part set-up reads (style and
// keyboard-set selection, part volume and expression) and the free-running beat clock. One
// interface, part of the application core's peers (app/CorePeers.h): the composition root
// installs the program's own before the threads start, and tests install recording fakes.
// Called on the pump's thread and on the callers of the song API (UI, script).
#include <cstdint>

namespace app {
namespace sequencer {

class SequencerPeers {
 public:
  virtual ~SequencerPeers() = default;
  // The song page's transport is playing.
  virtual bool isSongTransportPlaying() = 0;
  // Makes entry n of the combined song list (demo songs, user songs, USB files) selected: the
  // song page's selection, the user interface's state (a caller on another thread, as the
  // script's saveRawSequence, races the UI thread there).
  virtual void selectSong(int nIndex) = 0;
  // Bank MSB, bank LSB and program of the current style (or music style).
  virtual void currentStyleBankAndPc(uint8_t* pbyOut) = 0;
  // The selected keyboard set, 0 when none.
  virtual int keyboardSetNumber() = 0;
  // The tone generator's part volume and expression of panel part 0 to 11.
  virtual int partVolume(int nTrackIndex) = 0;
  virtual int partExpression(int nTrackIndex) = 0;
  // The beat unit of the free-running beat clock: a whole note over this denominator.
  virtual void setBeatClockUnit(int nDenominator) = 0;
};

// The installed ones.
SequencerPeers& sequencerPeers();

}  // namespace sequencer
}  // namespace app
