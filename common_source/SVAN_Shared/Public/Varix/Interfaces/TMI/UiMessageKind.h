#pragma once
// The kinds of UI messages, shared by the engine that posts them and the user interface that
// handles them. Only the kinds the engine posts are listed so far.
#include <cstdint>

namespace ui_core {

enum MessageKind : uint32_t {
  Message_Chord = 7,            // param: the address of the current chord word
  Message_Bar = 8,              // value: the measure number
  Message_Beat = 9,             // value: the beat in the bar
  Message_ArrangerStatus = 10,  // param: the style element, value: its lamp state
  Message_EndOfPlayback = 14,
};

}  // namespace ui_core
