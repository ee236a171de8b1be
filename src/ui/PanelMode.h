#pragma once
// The panel selection mode: which item the digit keys, - and + act on, shown by the LCD menu
// marks and the panel LEDs; the digit-key entry that collects up to three digits and applies
// the number to that item; and the master-tune table with its frequency-to-step conversion.
// The UI thread and the script thread both call the entry: one object of PanelMode.cpp holds
// the mode (atomic) and the typed digits (a fixed store under one byte spin lock). The
// master-tune table is a constant, made at compile time.
namespace m52600 {
namespace ui {

enum PanelMode : int {
  PanelMode_None = -1,
  PanelMode_Style = 0,
  PanelMode_Song = 1,
  PanelMode_MusicStyle = 2,
  PanelMode_Pxs = 3,
  PanelMode_Sound = 4,
  PanelMode_PageValue = 5,
  PanelMode_EffectVariation = 6,
};

PanelMode panelMode();
// Modes outside -1..6 are refused.
void setPanelMode(PanelMode mode);
void showPanelModeMarks(PanelMode mode);

// The largest number of the mode's item (999 for modes without a list; below 0 for an empty
// list, where the entry and the steps do nothing).
int panelModeLargestValue(PanelMode mode);

// The entry of the setting pages: digits up to max's width, base added, forceFirst replaces
// the first key by firstValue.
void pushDigitWithRange(int digit, int max, int base, bool showOnLowerLine, bool forceFirst, int firstValue);
void clearDigitEntry();
// The digits typed so far, oldest first (at most three kept).
int digitEntryCount();
int digitEntryValue();

struct MasterTuneEntry {
  char text[6];       // "440.0"
  int tenthsOfHz;     // 4400
};
constexpr int kMasterTuneEntries = 101;
const MasterTuneEntry& masterTuneEntry(int step);  // step limited to 0..100
int hzToCents(int hz);

}  // namespace ui
}  // namespace m52600

namespace api {
namespace digitKeyControl {
void push(int digit);
void increment();
void decrement();
void initializeParameterValue();
void enter();
void reset();
}  // namespace digitKeyControl
}  // namespace api
