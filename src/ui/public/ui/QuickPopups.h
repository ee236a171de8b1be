#pragma once
// The quick popups: short displays on the two name lines while a switch is held (a level, the
// metronome beat, the speaker EQ, the speaker switch, a part's octave), and the speaker-off
// flag and EQ preview behind two of them. UI thread, apart from isSpeakerOff (any thread).
namespace m52600 {
namespace ui {

enum QuickPopupKind : int {
  QuickPopup_None = 0,
  QuickPopup_Level = 1,
  QuickPopup_MetronomeBeat = 2,
  QuickPopup_SpeakerEq = 3,
  QuickPopup_Speaker = 4,
  QuickPopup_PartOctave = 5,
};
constexpr int kSpeakerEqCommitTicks = 40;

void openQuickPopup(int kind, int argument);
void closeQuickPopup();
bool isQuickPopupOpen();
int quickPopupKind();
void closeQuickPopupOnPress(int switchId);
bool closeQuickPopupOnRelease(int switchId);
void quickPopupTick();

bool isSpeakerOff();
void toggleSpeaker();
// With no EQ curves these do nothing.
void showSpeakerEqPopup();
void stepSpeakerEqPreview(int delta);
void commitSpeakerEqPreview();
int speakerEqPreview();
void applySpeakerEq(int n);

void resetQuickPopups();

}  // namespace ui
}  // namespace m52600
