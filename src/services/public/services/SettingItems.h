#pragma once
// The 27 setting items the setting pages show one at a time: a title, a page number, a range,
// a value format and one byte of settingDataValues each. Showing sets the LCD model's values;
// a changed value is stored and applied at once by the settings' apply rule (saved at
// power-off). UI thread only.
#include <string>

enum SettingValueFormat : int {
  ThreeDigits = 0,
  OnOff = 1,
  EnableDisable = 2,
  TouchResponse = 3,
  BendRange = 4,
  PedalFunction = 5,
  PedalPolarity = 6,
  MasterTuneHz = 7,
  ChordDetection = 8,
  ScaleRootKey = 9,
  UpperScaleType = 10,
  StyleScaleType = 11,
  DetuneCents = 12,
  ClockSource = 13,
  AutoPowerOffTime = 14,
  BatteryType = 15,
};

constexpr int kSettingItemCount = 27;

// Item numbers are 0..26; -1 (no item) is ignored by the changing operations, as is any
// number outside 0..26 by every operation.
void showSettingItemTitle(int item);
void showSettingItemNumber(int item);
// The value text and the lower number field; value is brought into the item's range first.
void showSettingItemValue(int item, int value);
void setSettingItemValue(int item, int value);
void stepSettingItem(int item, int delta);
void validateSettingItem(int item);
int settingItemMin(int item);         // 0 for an unknown item
int settingItemMax(int item);         // 0 for an unknown item
int settingItemEntryParam(int item);  // the digit entry's offset; 0 for an unknown item
int settingItemEntryKind(int item);   // the SettingValueFormat; -1 for an unknown item
int settingItemByte(int item);        // the byte of settingDataValues; -1 for an unknown item

// Master tuning -50..50 cents as tenths of a hertz of A (4275..4529); 0 outside the range.
int masterTuneTenthsHz(int cents);

// The decimal text of value, cut to its last width characters or filled on the left to width
// ('0' with zeroFill, '\' otherwise). Reentrant.
void numberText(std::string& rsOut, int value, unsigned width, bool zeroFill);
// The name from its last "." on, the dot included; the whole name when it has no dot.
std::string fileExtension(const std::string& sName);
