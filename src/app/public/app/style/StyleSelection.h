#pragma once
// Choosing a style, a single-touch setting ("PXS"), a keyboard set or a music style, and
// putting its performance data to work: the style parts' sounds and mix, the effects, and
// a single-touch setting (or the keyboard set) for the keyboard parts.
//
// A style change has two halves: the request to the engine pump, which hands the style
// performance to the arranger, and updateStyleData, which the arranger calls on the pump's
// thread once it has activated the style. Until then the previous style's data stay applied.
// The style pages and the display follow a change on the UI thread, from the message
// (ui_core::Message_StyleChanged) that the change posts, whichever thread made it.
// Indices are limited to their tables; with an empty table a selection does nothing.
//
// When none of a performance's four settings carries the number asked for, the setting at
// that position is taken for numbers 0-3 (the settings are normally numbered in order);
// other numbers apply nothing. Either way the case is counted (missingSettingCount) and,
// off the engine pump's thread, reported.
#include <cstdint>

struct SPXS;
struct SStylePerformance;

namespace api {
namespace style {

void executeChangeStyleData(int n);
void changeStyleData(int n);
void changeStyleCategoryJump(int n, int direction);
void powerOnSetStyle();
// 1 when done, 0 when refused.
int changeStyleFromMidi(int n);
// On the engine pump's thread: applies the current style performance.
void updateStyleData();
// Apply the setting of that number of the performance; false when nothing was applied.
bool selectPxs(const SStylePerformance* performance, int number);
bool setPxs(int code);

// The setting of number k of a performance, by the rule above (null when none).
const SPXS* findPxs(const SStylePerformance& performance, int number);
// The single-touch setting in use: the keyboard set's when one is selected, else setting 0
// of the current style; null when there is none.
const SPXS* activePxs();
// The style-sound switch of the current style: its parts take their records' programs.
int styleSoundSwitch();
uint32_t missingSettingCount();

}  // namespace style
}  // namespace api

void selectKeyboardSet(int n);
void reapplyKeyboardSet();
int selectNextKeyboardSet(int index);
void resetKeyboardSetNumber();
void resetKeyboardSetToStyle();
void selectFirstKeyboardSet();
void enterKeyboardSetMode();
void showKeyboardSetName();
void adjustKeyboardSetVolume(int delta);
int stepKeyboardSetBank(int n, int direction);
bool applyKeyboardSet(int index);
void setMusicStyleMode();
void clearMusicStyleMode();
bool isMusicStyleMode();

void selectMusicStyle(int n);
void applyMusicStyle(int n);
void applyMusicStylePxs(int n);

namespace app {
namespace style {
// The music-style mode, the style-sound switch and the counter back to their start (tests).
void resetStyleSelection();
}  // namespace style
}  // namespace app
