#pragma once
// The player's global settings: one record of 64 bytes, settingDataValues, kept across power
// cycles in "/home/root/tmp/settingData2.json" (under the board root). The engine pump loads
// and applies the file once at start; the setting items change single values by the same apply
// rule; the power-off paths save the record.
//
// The bytes are read on most threads (the audio thread among them) and written by the loader,
// the setting items and the diagnosis key test: each is an atomic byte, loaded and stored
// relaxed; no lock.
#include <atomic>
#include <cstdint>
#include <string>

constexpr int kSettingDataSize = 64;

// The bytes with a meaning (the rest are unused).
enum ESettingByte : int {
  SettingByte_TouchResponse = 4,   // 0..129: soft, medium, hard, then fixed velocity value - 2
  SettingByte_BendRange = 5,       // signed -1..12; -1 the style performance's own
  SettingByte_PedalFunction = 6,   // 0..3: no assign, damper, expression, quarter tone
  SettingByte_PedalPolarity = 7,   // 0..1
  SettingByte_MasterTune = 8,      // signed -50..50 cents
  SettingByte_ChordDetection = 10, // 0..4
  SettingByte_UpperScaleType = 11, // signed -1..10; -1 the keyboard set's or style's scale
  SettingByte_StyleScaleType = 12, // signed 0..10
  SettingByte_TapAutoStart = 14,   // 0..1
  SettingByte_LocalControl = 15,   // 0..1
  SettingByte_MidiClock = 16,      // 0 internal, 1 external
  SettingByte_UsbLoopBack = 17,    // 0..255, loaded and saved only
  SettingByte_AutoPowerOff = 18,   // 0..5: off, 5, 10, 30, 60, 120 minutes
  SettingByte_BatteryType = 19,    // 0 alkaline, 1 Ni-MH
  SettingByte_AudioInLevel = 21,   // 0..127, the input is scaled by level / 128
  SettingByte_UserDetune = 32,     // 32..43: signed -99..99 cents, C to B
  SettingByte_ScaleNote = 44,      // signed 0..11, C to B
};

// A plain copy of the record (the defaults, a save's snapshot).
struct SettingData {
  uint8_t bytes[kSettingDataSize];
};

// The built-in defaults: "GLOB" in bytes 0-3, "GLED" in 60-63.
extern const SettingData defaultSettingData;

// The live record; zero until loadSettingData runs.
class SettingValues {
 public:
  // Byte n read unsigned (0..255) or signed (-128..127); 0 for n outside 0..63.
  int get(int n) const {
    return unsigned(n) < unsigned(kSettingDataSize) ? m_aby[n].load(std::memory_order_relaxed) : 0;
  }
  int getSigned(int n) const { return int8_t(uint8_t(get(n))); }
  // Stores the low eight bits; n outside 0..63 is ignored.
  void set(int n, int value) {
    if (unsigned(n) < unsigned(kSettingDataSize)) m_aby[n].store(uint8_t(value), std::memory_order_relaxed);
  }
  SettingData snapshot() const;
  void assign(const SettingData& rkData);  // every byte, no apply (tests)

 private:
  std::atomic<uint8_t> m_aby[kSettingDataSize] = {};
};
extern SettingValues settingDataValues;

// The auto power-off index, never past the six entries of its table: above 5 reads as 5.
int autoPowerOffIndex();

// Reads the settings file, writing the defaults first when there is none, stores every member
// into settingDataValues and applies it. A member that is missing, not a finite number or out
// of its range (and every member of a file that does not parse, is not an object or passes the
// size cap) takes its defaultSettingData value, each with a diagnostic ("[Setting] ..."); a
// fraction is cut toward zero first (2.7 -> 2, -1.5 -> -1). Returns the number of members that
// took their default (0 for a good file).
int loadSettingData();

// Writes the 28 values of the record to the file (atomically) and syncs the file systems;
// false, with a diagnostic, when the write failed (the old file then stays whole).
bool saveSettingData(const SettingData& rkData);
// The same for the live record.
bool saveSettingData();

// The settings file's text for a record: the object "Setting Data" with its 28 members.
std::string settingDataJson(const SettingData& rkData);

// The apply rule: passes the value of byte n to the parts of the system that act on it (nothing
// for the bytes the readers take when they need them).
void applySettingValue(int n);
// The pedal function's change from old to new (stores new into byte 6).
void changePedalFunction(int oldValue, int newValue);

// The script's USB audio values (not saved).
namespace api {
namespace usbAudio {
void setInLevel(int level);  // no range check
int getInLevel();            // 127 until set
void setInLoopBack(bool on);
bool getInLoopBack();        // true until set
}  // namespace usbAudio
}  // namespace api
