#pragma once
// The commands of the panel's LCD group (0x0C): the display model sends one frame per
// changed element, the panel link the clear-all and key frames it sends at once.
#include <cstdint>

enum PanelLcdCommand : uint8_t {
  PanelLcd_ClearAll = 0,
  PanelLcd_AllOn = 1,
  PanelLcd_Battery = 3,
  PanelLcd_Usb = 4,
  PanelLcd_MenuMark = 5,
  PanelLcd_Tempo = 6,
  PanelLcd_NoteAndEqual = 7,
  PanelLcd_TempoLock = 8,
  PanelLcd_Beat = 9,
  PanelLcd_Measure = 10,
  PanelLcd_Chord = 11,
  PanelLcd_Bank = 12,
  PanelLcd_UpperNumber = 13,
  PanelLcd_LowerNumber = 14,
  PanelLcd_Cursors = 15,
  PanelLcd_KeyboardOutline = 16,
  PanelLcd_KeyOff = 17,
  PanelLcd_KeyOn = 18,
  PanelLcd_SplitPoint = 19,
  PanelLcd_TitleText = 20,
  PanelLcd_ValueText = 21,
  PanelLcd_NameBlink = 22,
  PanelLcd_SoundNameBlink = 23,
};
