#pragma once
// What the device links and the LCD model call of the subsystems beside them: the MIDI hub's
// keyboard input, the master volume, the speaker switch, the MIDI-clock check, the firmware
// checks, the power, pedal and version hooks and a few settings. One installed table, empty
// until the composition root installs the program's functions (start-up names an entry left
// out); tests install recorders. Install before the threads start: the table is read without
// a lock.
#include <cstdint>

struct DeviceSeams {
  // The MIDI hub's input for the keyboard (source 0): 3-byte channel messages on channel 1.
  void (*routeKeyboardMidiInput)(int source, const uint8_t* bytes, int length);
  void (*setMasterVolume)(float volume);  // 0..1
  bool (*isSpeakerOff)();
  void (*checkMidiClockLost)();
  int (*isDemoMode)();
  bool (*isQuarterTonePedalMode)();  // pedal mode OperationMode_QuarterTone
  int (*getTransposeSetting)();      // -12..12
  void (*cancelSoundNameBlinkDelay)();
  // Firmware: the panel image's version is read (true when its header was read whole with the
  // magic), then compared with the reported one.
  bool (*readPanelFirmwareVersion)();
  bool (*isPanelFirmwareNewer)();
  void (*setKeyScannerVersion)(int major, int minor);
  // The main system version's major and minor number (shown in special boot modes).
  int (*mainSystemVersionMajor)();
  int (*mainSystemVersionMinor)();
  // Power and pedal.
  void (*powerOff)();
  void (*setBatteryLevel)(int level);
  void (*setDcJack)(int connected);
  void (*pedalDataInput)(int value);  // 0..255
};

const DeviceSeams& deviceSeams();
void installDeviceSeams(const DeviceSeams& rkSeams);
// Prints a line for each entry left out; their count.
int reportMissingDeviceSeams();

