#pragma once
// What the pages of normal operation share for the front panel: the selected part and its
// sound, the part LEDs and mutes, levels, octave and transpose, the split, ensemble and
// metronome switches, GRAND PIANO's one-touch reset and the scale-key picture. UI thread,
// except where a function says otherwise; the application state goes through AppState, the
// display through api::lcd and the LEDs through panelSendLedCommand.
namespace app {
struct CorePeers;
}
namespace m52600 {
namespace ui {

enum PanelPart : int {
  PanelPart_Upper1 = 0,
  PanelPart_Upper2,
  PanelPart_Upper3,
  PanelPart_Lower,
  PanelPart_Drum,
  PanelPart_Percussion,
  PanelPart_Bass,
  PanelPart_OtherParts,
  PanelPart_Count,
};
constexpr int kPartLedBase = 17;

// Switch ids 11..18 to parts 0..7; -1 for any other id.
int partForSwitch(int switchId);
inline bool isPanelPart(int part) { return part >= 0 && part < PanelPart_Count; }

// The selected part: -1 (none) or 0..7. Read from any thread (the MIDI hub's among them).
int selectedPart();
void setSelectedPart(int part);  // values outside -1..7 are refused
void clearSelectedPart();

int selectedPartSound();  // 0 when no part is selected
void loadPartSounds();
void loadUpperPartSounds();
void setPartSound(int part, int sound);
// Clamped to the sound list; with no part selected or no sounds nothing happens.
void setSelectedPartSound(int n);
// Called by the MIDI hub on its input threads: store (and show) a received sound.
bool setPartSoundUnlessMusicStyle(int part, int sound);
void storePartSound(int part, int sound);
void showPartSound(int part);
void showSelectedPartSound();

void loadPartMutes();
void loadAllPartMutes();
void togglePartMute(int part);  // parts outside 0..7 are refused
void showUpperPartLeds();
void showPartLeds();

void adjustPartLevel(int part, int delta);
void adjustMetronomeLevel(int delta);
void applyMetronomeLevelSetting();

void toggleSplit();
void toggleEnsemble();
void showSplitEnsembleLeds();
void clearSplitEnsembleLeds();
void setEnsembleLed(bool on);
void setSplitPointFromKey(int key);
void applySplitPointSetting();
void toggleMetronome();
void stopMetronome();
void showMetronomeBeatPopup();
void stepMetronomeBeat(int delta);

void loadPartOctaves();
void showOctaveField();
void refreshTransportMarks();
void shiftSelectedPartOctave(int delta);
void octaveSwitchPressed(int delta, bool usePartSwitches);
void grandPianoReset();

void showScaleKeys();
void hideScaleKeys();

// Fills the application core's peers with the helpers style selection asks the pages for (the
// selected part, the panel mode, part sounds, mutes, octaves and LEDs); the composition root
// installs them.
void addPartHelperEntries(app::CorePeers& rPeers);

// The helpers' own state back to its start (tests).
void resetPartHelpers();

}  // namespace ui
}  // namespace m52600
