#pragma once
// The switch state table: one entry per switch id 0..49 (49 is the key scanner's POWER), kept
// by the front controllers on the UI thread and read by the pages and by the script thread.
// Every field is a relaxed atomic byte, so a reader on another thread sees a whole value.
// Ids outside the table and states outside 0..3 are refused: nothing is written.
#include <cstdint>

namespace m52600 {
namespace ui {

enum SwitchStateValue : int { Switch_Released = 0, Switch_Pressed = 1, Switch_Held = 2, Switch_Repeating = 3 };
constexpr int kSwitchCount = 50;
constexpr int kSwitchSong = 1;
constexpr int kSwitchShift = 46;

bool isValidSwitchMessage(int id, int state);

// State 0 also clears the tick count; false (nothing stored) for a refused id or state.
bool setSwitchState(int id, int state);
// 0 for an id outside the table.
int switchState(int id);
int switchTicks(int id);
int switchEntryId(int id);
bool isSwitchDown(int id);
bool isShiftDown();
void clearSwitchStates();
// One tick of hold and repeat: a press held past 9 ticks becomes held, a held or repeating
// switch repeats every 5 ticks; each change is posted as a switch message.
void repeatSwitches();

}  // namespace ui
}  // namespace m52600
