#pragma once
// The kinds of UI messages, shared by every poster (the engine among them) and the user
// interface that handles them. The kind travels as one byte; a root drops any other value.
#include <cstdint>

namespace ui_core {

enum MessageKind : uint32_t {
  Message_Tick = 0,              // every 50 ms
  Message_Switch = 1,            // param: switch id 0..49, value: 0 released, 1 pressed, 2 held, 3 repeat
  Message_Analog = 2,            // param: 0 master volume, 1 joystick X, 2 joystick Y; value: the reading
  Message_KeyboardNote = 3,      // value: status, note, velocity bytes from the lowest up
  Message_Dial = 4,              // param: dial id, value: signed turn delta
  Message_DcJack = 5,            // param: power-adapter state
  Message_Battery = 6,           // param: battery level, 14 bits
  Message_Chord = 7,             // param: the address of the current chord word (read at dispatch)
  Message_BarHead = 8,           // param: source (0 style, 1 song, 2 beat clock), value: beat count
  Message_Beat = 9,              // as the bar head
  Message_ArrangerStatus = 10,   // param: the style element, value: its lamp state
  Message_PageChange = 11,       // param: page id
  Message_StyleActivated = 12,
  Message_ZoneActivity = 13,     // param: 1 first upper key down, 0 last up, 3 first lower, 2 last lower
  Message_PlaybackEnded = 14,
  Message_DigitValue = 15,       // param: the number entered
  Message_Suspend = 16,
  Message_Resume = 17,
  Message_UsbMedia = 18,         // param: the new USB media state
  Message_JigStep = 19,          // param: step number (diagnosis)
  Message_JigValue = 20,         // param: item, value: value (diagnosis)
  Message_StyleChanged = 21,     // param: EStyleChange, value: the style's index
  Message_KindCount = 22,
};

// What style selection tells the style pages, from whichever thread it ran on: they show it,
// on the UI thread.
enum EStyleChange : uint32_t {
  StyleChange_Chosen = 0,           // a style chosen (by MIDI), waiting for the engine
  StyleChange_ChosenInSong = 1,     // a style chosen by MIDI in song mode: the song's mixer back to its start
  StyleChange_Applied = 2,          // the style's data applied
  StyleChange_SettingApplied = 3,   // the style's data and its single-touch setting applied
};

}  // namespace ui_core
