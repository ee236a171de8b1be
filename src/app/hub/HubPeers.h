#pragma once
// What the MIDI hub asks of the subsystems beside it: the demo mode, the style, music-style
// and keyboard-set selections, the synth's sound bookkeeping, the global tempo's song input,
// the energizer, the user settings, the key scanner's touch command and the user interface's
// queries and messages. One interface, part of the application core's peers (app/CorePeers.h):
// the composition root installs the program's own before the threads start, and tests install
// recording fakes. Called on the routers' callers' threads (key scanner, panel receive, MIDI
// input, engine pump, script; MidiHub.h).
#include <cstdint>

namespace app {
namespace hub {

class HubPeers {
 public:
  virtual ~HubPeers() = default;
  virtual bool isDemoMode() = 0;
  virtual bool isSwitchDown(int nSwitch) = 0;
  virtual bool isPerformancePage() = 0;
  virtual void postUiMessage(int nKind, int nParam) = 0;
  // Non-zero when the selection was taken.
  virtual int changeStyleFromMidi(int nIndex) = 0;
  virtual int selectMusicStyleFromMidi(int nIndex) = 0;
  virtual void selectNextKeyboardSet(int nIndex) = 0;
  virtual int keyboardSetCount() = 0;
  virtual int musicStyleCount() = 0;
  virtual void setTrackSoundNumFromProgramChange(int nPart, int nMsb, int nLsb, int nProgram) = 0;
  virtual void setPartSoundUnlessMusicStyle(int nTrackIndex, int nSound) = 0;
  virtual void storePartSound(int nTrackIndex, int nSound) = 0;
  virtual void setTempoFromSequencer(int nTempo) = 0;
  virtual void energizerSetSw(bool bOn) = 0;
  virtual void energizerSetGain(int nValue) = 0;
  virtual void energizerSetMix(int nValue) = 0;
  virtual void refreshEffectVariationDisplay() = 0;
  virtual int userSetting(int nIndex) = 0;
  virtual void keyScannerSend(const uint8_t* pkbyBytes, int nCount) = 0;
  virtual void setQuarterToneScaleOnParts() = 0;
};

// The installed ones.
HubPeers& hubPeers();

}  // namespace hub
}  // namespace app
