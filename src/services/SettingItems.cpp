/*
 * Shows, changes and checks the numbered settings, driven by one table that gives each item its
 * range, storage byte, text format and title. A change is clamped to the range, stored and applied
 * by StoreAndApply, and then drawn. The value lives in settingDataValues and not here, so each
 * function reads it afresh. The format chooses both the text from ValueText and the number from
 * ShowLowerNumber. Small helpers for tuning, number text and file extensions follow at the end.
 */
#include "services/SettingItems.h"

#include <cmath>
#include <cstdio>

#include "app/synth/SynthApi.h"
#include "services/SettingsStore.h"
#include "ui/core/LcdModel.h"

namespace {

struct SettingItem {
  int min;
  int max;
  // Not used in any calculation here; settingItemEntryParam hands it to callers.
  int entryOffset;
  SettingValueFormat format;
  int byte;
  // Rows with a negative minimum need this, or a stored -1 would come back as a large positive
  // number. The 0..129 row must stay unsigned, since a signed byte ends at 127.
  bool isSigned;
  int page;  // the upper number field; 0 for the user tunes, which show their note
  const char* title;
};

// The position of a row is its item number, and kFirstUserTune, kUpperScaleItem and
// kPedalFunctionItem below name rows by position, so they must follow if rows move. The ranges
// also protect the text arrays: a larger maximum needs more strings.
const SettingItem kaItems[kSettingItemCount] = {
    {0, 129, 2, TouchResponse, 4, false, 1, "[ KeyResponse ]"},
    {-1, 12, 0, BendRange, 5, true, 2, "[PtchBndRange]"},
    {0, 3, 0, PedalFunction, 6, false, 3, "[Pedal Function]"},
    {0, 1, -1, PedalPolarity, 7, false, 4, "[ Pedal Polarity ]"},
    {-50, 50, 0, MasterTuneHz, 8, true, 5, "[ MasterTuning ]"},
    {0, 4, -1, ChordDetection, 10, false, 6, "[ Chord Detect ]"},
    {0, 11, -1, ScaleRootKey, 44, true, 7, "[Scale Root Key]"},
    {-1, 10, -1, UpperScaleType, 11, true, 8, "[UpperScaleTyp]"},
    {0, 10, -1, StyleScaleType, 12, true, 9, "[StyleScaleTyp]"},
    {-99, 99, 0, DetuneCents, 32, true, 0, "[ User  C  Tune ]"},
    {-99, 99, 0, DetuneCents, 33, true, 0, "[ User C#Tune ]"},
    {-99, 99, 0, DetuneCents, 34, true, 0, "[ User  D  Tune ]"},
    {-99, 99, 0, DetuneCents, 35, true, 0, "[ User D#Tune ]"},
    {-99, 99, 0, DetuneCents, 36, true, 0, "[ User  E  Tune ]"},
    {-99, 99, 0, DetuneCents, 37, true, 0, "[ User  F  Tune ]"},
    {-99, 99, 0, DetuneCents, 38, true, 0, "[ User F#Tune ]"},
    {-99, 99, 0, DetuneCents, 39, true, 0, "[ User  G  Tune ]"},
    {-99, 99, 0, DetuneCents, 40, true, 0, "[ User G#Tune ]"},
    {-99, 99, 0, DetuneCents, 41, true, 0, "[ User  A  Tune ]"},
    {-99, 99, 0, DetuneCents, 42, true, 0, "[ User A#Tune ]"},
    {-99, 99, 0, DetuneCents, 43, true, 0, "[ User  B  Tune ]"},
    {0, 1, -1, EnableDisable, 14, false, 10, "[Tap Auto Start]"},
    {0, 1, -1, ClockSource, 16, false, 11, "[ MIDI Clock ]"},
    {0, 1, -1, OnOff, 15, false, 12, "[ Local Control ]"},
    {0, 127, 0, ThreeDigits, 21, false, 13, "[ AudioIn Level ]"},
    {0, 5, 0, AutoPowerOffTime, 18, false, 14, "[Auto PowerOff]"},
    {0, 1, -1, BatteryType, 19, false, 15, "[ Battery Type ]"},
};
constexpr int kFirstUserTune = 9;
// The note of each user tune; '"' stands for the sharp sign on the display.
const char* const kapszNoteLabels[12] = {" C ", " C\"", " D ", " D\"", " E ", " F ",
                                        " F\"", " G ", " G\"", " A ", " A\"", " B "};
constexpr int kUpperScaleItem = 7;
constexpr int kPedalFunctionItem = 2;
constexpr int kQuarterTonePedal = 3;

const char* const kapszScaleTypes[11] = {"Equal",        "PureMajor",  "PureMinor", "Arabic", "Pythagorean", "Werckmeister",
                                        "Kirnberger",   "Slendro",    "Pelog",     "Stretch", "\" User \""};
const char* const kapszChordDetection[5] = {"Fingered 1", "Fingered 2", "Fingered 3", "Fingered3/Bass", "One Finger"};
const char* const kapszRootKeys[12] = {"C   ", "C#", "D   ", "D#", "E   ", "F   ",
                                      "F#",   "G   ", "G#", "A   ", "A#", "B   "};
const char* const kapszPedalFunctions[4] = {"\" No Assign \"", "Damper", "Expression", "Quarter Tone"};
const char* const kapszAutoPowerOff[6] = {"\" Disable \"",   "    5  Minutes", "  10  Minutes",
                                         "  30  Minutes", "  60  Minutes",   "120  Minutes"};
const char* const kapszTouch[3] = {"\" Soft Touch \"", "\"Medium Touch\"", "\" Hard Touch \""};

// The cast turns a negative item into a huge number, so one comparison rejects both ends.
bool IsItem(int item) { return unsigned(item) < unsigned(kSettingItemCount); }

int Clamp(long long v, int nMin, int nMax) { return int(v < nMin ? nMin : v > nMax ? nMax : v); }

int Stored(const SettingItem& rk) {
  return rk.isSigned ? settingDataValues.getSigned(rk.byte) : settingDataValues.get(rk.byte);
}

bool QuarterTonePedal() { return settingDataValues.get(SettingByte_PedalFunction) == kQuarterTonePedal; }

// Stores the value and applies it by the settings' rule.
void StoreAndApply(int item, int value) {
  const SettingItem& rk = kaItems[item];
  if (item == kPedalFunctionItem) {
    // This call gets the old value as well as the new one, so the old one is read before anything
    // is written; the general store and apply below are skipped.
    changePedalFunction(settingDataValues.get(rk.byte), value);
    return;
  }
  // Stored first, because applySettingValue is told only the byte and not the value.
  settingDataValues.set(rk.byte, value);
  applySettingValue(rk.byte);
}

std::string Digits(int value, unsigned width) {
  std::string s;
  numberText(s, value, width, true);
  return s;
}

std::string ValueText(SettingValueFormat eFormat, int value) {
  // The value must already be within the item's range: several cases index a text array with it
  // unchecked.
  switch (eFormat) {
    case ThreeDigits: return Digits(value, 3);
    case OnOff: return value ? "On" : "Off";
    case EnableDisable: return value ? "Enable" : "Disable";
    // 0..2 are the named curves and the rest are fixed levels counted from 1: 3 gives "Fixed_001"
    // and 129 gives "Fixed_127".
    case TouchResponse: return value < 3 ? kapszTouch[value] : "Fixed_" + Digits(value - 2, 3);
    case BendRange: return value == 0 ? "\" Off \"" : value < 0 ? "\" Style Setting \"" : Digits(value, 2);
    case PedalFunction: return kapszPedalFunctions[value];
    case PedalPolarity: return value ? "+ ( Reverse )" : "- ( VEMA )";
    case MasterTuneHz: {
      const int nTenths = masterTuneTenthsHz(value);
      char ach[16];
      std::snprintf(ach, sizeof ach, "%d.%d", nTenths / 10, nTenths % 10);
      return std::string(ach) + "  Hz";
    }
    case ChordDetection: return kapszChordDetection[value];
    case ScaleRootKey: return kapszRootKeys[value];
    case UpperScaleType:
      if (value < 0) return "\" KeyboardSet \"";
      return kapszScaleTypes[value];
    case StyleScaleType: return kapszScaleTypes[value];
    // The sign is written separately because Digits keeps just the last two characters: -50 would
    // lose its minus. -5 becomes "-05  Cent" and 0 becomes "+00  Cent".
    case DetuneCents: return (value < 0 ? "-" : "+") + Digits(value < 0 ? -value : value, 2) + "  Cent";
    case ClockSource: return value ? "External" : "Internal";
    case AutoPowerOffTime: return kapszAutoPowerOff[value];
    case BatteryType: return value ? "Ni-MH" : "Alkaline";
  }
  return std::string();
}

void ShowLowerNumber(SettingValueFormat eFormat, int value) {
  switch (eFormat) {
    case TouchResponse:
      // The same split as in ValueText: 0..2 appear as 1..3, and from 3 on the fixed level 1..127
      // is shown.
      if (value <= 2) api::lcd::typeValue(value + 1, 1);
      else api::lcd::soundNumber(value - 2);
      break;
    case BendRange:
      if (value == -1) api::lcd::soundNumberString("STY", 0);
      else api::lcd::typeValue(value, 2);
      break;
    case PedalFunction:
    case AutoPowerOffTime:
      api::lcd::typeValue(value, 2);
      break;
    case ChordDetection:
    case ClockSource:
    case BatteryType:
      api::lcd::typeValue(value + 1, 1);
      break;
    case ScaleRootKey:
    case StyleScaleType:
      api::lcd::typeValue(value + 1, 2);
      break;
    case UpperScaleType:
      if (value == -1) api::lcd::soundNumberString("Kbd", 0);
      else api::lcd::typeValue(value + 1, 2);
      break;
    default:
      // These formats have no lower number, so the one left by the item shown before is removed.
      api::lcd::clearLcdLowerDispNumber();
      break;
  }
}

}  // namespace

void showSettingItemTitle(int item) {
  if (IsItem(item)) api::lcd::nameDisp(kaItems[item].title, 1, 1, 0);
}

void showSettingItemNumber(int item) {
  if (!IsItem(item)) return;
  // The tunes lie together from row 9 in note order, so item 10 takes label 1, C sharp.
  if (kaItems[item].format == DetuneCents) api::lcd::styleNumberString(kapszNoteLabels[item - kFirstUserTune], 0);
  else api::lcd::settingPageNumber(kaItems[item].page);
}

void showSettingItemValue(int item, int value) {
  if (!IsItem(item)) return;
  const SettingItem& rk = kaItems[item];
  // Needed before ValueText, which relies on the range; callers may pass any number.
  value = Clamp(value, rk.min, rk.max);
  // While the pedal is set to quarter tone the upper scale cannot be changed, so a fixed text
  // pointing to page 3, the pedal function, stands in for the value.
  if (rk.format == UpperScaleType && QuarterTonePedal()) {
    api::lcd::nameDisp("[P.03:QuartTone]", 1, 1, 1);
    ::cancelSoundNameBlinkDelay();
    api::lcd::lowerStepNumber(-1);
    return;
  }
  api::lcd::nameDisp(ValueText(rk.format, value).c_str(), 1, 1, 1);
  ::startSoundNameBlinkDelay();
  ShowLowerNumber(rk.format, value);
}

void setSettingItemValue(int item, int value) {
  if (!IsItem(item)) return;
  if (item == kUpperScaleItem && QuarterTonePedal()) return;
  const SettingItem& rk = kaItems[item];
  const int nNew = Clamp(value, rk.min, rk.max);
  if (nNew != Stored(rk)) StoreAndApply(item, nNew);
  // Reads the value back instead of showing nNew, so the display follows what is really stored. It
  // is redrawn even when nothing changed, unlike in stepSettingItem.
  showSettingItemValue(item, Stored(rk));
}

void stepSettingItem(int item, int delta) {
  if (!IsItem(item)) return;
  if (item == kUpperScaleItem && QuarterTonePedal()) return;
  const SettingItem& rk = kaItems[item];
  const int nOld = Stored(rk);
  // Added in 64 bits so that a large delta cannot overflow before the clamp. At the maximum a step
  // up clamps back to the old value, and the function ends without storing or drawing.
  const int nNew = Clamp((long long)nOld + delta, rk.min, rk.max);
  if (nNew == nOld) return;
  StoreAndApply(item, nNew);
  showSettingItemValue(item, nNew);
}

void validateSettingItem(int item) {
  if (!IsItem(item)) return;
  const SettingItem& rk = kaItems[item];
  const int nOld = Stored(rk);
  const int nNew = Clamp(nOld, rk.min, rk.max);
  // Writes only when the stored value was out of range: a chord detection of 9 is replaced by 4
  // and applied, while a valid value is just displayed.
  if (nNew != nOld) StoreAndApply(item, nNew);
  showSettingItemValue(item, nNew);
}

int settingItemMin(int item) { return IsItem(item) ? kaItems[item].min : 0; }
int settingItemMax(int item) { return IsItem(item) ? kaItems[item].max : 0; }
int settingItemEntryParam(int item) { return IsItem(item) ? kaItems[item].entryOffset : 0; }
int settingItemEntryKind(int item) { return IsItem(item) ? int(kaItems[item].format) : -1; }
int settingItemByte(int item) { return IsItem(item) ? kaItems[item].byte : -1; }

int masterTuneTenthsHz(int cents) {
  // A at 440 Hz moved by the cents, to the nearest tenth (no value lies near a half tenth).
  static const auto s_kTable = [] {
    struct STable {
      int tenths[101];
    } t{};
    // Worked out once, on the first call. The offset of 50 makes the cents an index: 0 gives 4400
    // (440.0 Hz), 50 gives 4529 (452.9 Hz) and -50 gives 4275 (427.5 Hz).
    for (int c = -50; c <= 50; ++c) t.tenths[c + 50] = int(std::lround(4400.0 * std::pow(2.0, c / 1200.0)));
    return t;
  }();
  return cents >= -50 && cents <= 50 ? s_kTable.tenths[cents + 50] : 0;
}

void numberText(std::string& rsOut, int value, unsigned width, bool zeroFill) {
  char achDigits[16];
  const int nLength = std::snprintf(achDigits, sizeof achDigits, "%d", value);
  const unsigned uLength = unsigned(nLength);
  // The result is exactly width characters long. 1234 in width 3 keeps its end, "234"; 7 becomes
  // "007", or two backslashes and a 7 without zeroFill. A minus counts as a character, so pass the
  // magnitude where the sign matters.
  if (uLength > width) {
    rsOut.assign(achDigits + (uLength - width), width);
  } else {
    rsOut.assign(width - uLength, zeroFill ? '0' : '\\');
    rsOut.append(achDigits, uLength);
  }
}

std::string fileExtension(const std::string& sName) {
  const std::size_t uDot = sName.rfind('.');
  // The dot is part of the result, and only the last one counts: "a.b.mid" gives ".mid". A name
  // without a dot comes back whole, not empty.
  return uDot == std::string::npos ? sName : sName.substr(uDot);
}
