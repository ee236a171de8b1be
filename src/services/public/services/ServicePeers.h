#pragma once
// What the device services call of the program around them: the MIDI hub's keyboard input,
// the master volume, the MIDI-clock check, the settings record, the audio thread and player,
// the LCD, and the services' own functions that tests replace with recorders (firmware and
// version checks, power, pedal, shell commands, the key-scanner link). One table, filled by the
// composition root once before any thread starts (start-up names an entry left out) and read
// without a lock. Each entry runs on its caller's thread, as a direct call would: the links'
// on the panel's and key scanner's reader threads, power's on the UI and key-scanner threads
// and the script's, the apply rule's and USB media's on the UI thread and the script's.
#include <cstdint>

namespace services {

// The panel and key-scanner links, the pedal, the GPIO and the set-list keys.
struct LinkPeers {
  // The MIDI hub's input for the keyboard (source 0): 3-byte channel messages on channel 1.
  void (*routeKeyboardMidiInput)(int source, const uint8_t* bytes, int length);
  void (*setMasterVolume)(float volume);  // 0..1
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

// The power-off sequence and the power ticks.
struct PowerPeers {
  void (*showPowerOff)();             // LCD cleared, "Power Off" / "See You !" sent at once
  void (*saveSettings)();             // the settings record to its file
  int (*settingByte)(int index);      // a byte of the settings record
  bool (*isSpecialBootMode)();
  void (*stopAudioThread)();
  bool (*isAudioThreadStopped)();
  void (*deleteActivePlayer)();       // the active audio-file player
  int (*runShellCommand)(const char* line);
  void (*sleepMs)(int ms);
  void (*sendPowerOffCommands)();     // F0 01 7F 02 01 to the panel, FC FC to the key scanner
  // A style or song transport runs, demo mode is on, or the audio-file player is busy.
  bool (*isPlaybackActive)();
  void (*keyScannerSend)(const uint8_t* bytes, int count);
};

// The settings' apply rule: the pedal and power services that act on a byte.
struct SettingApplyPeers {
  void (*setPedalPolarity)(int polarity);  // api::pedal::setPolarity
  void (*setPedalMode)(int mode);          // api::pedal::setMode
  void (*setAutoPowerOffTime)();           // api::power::setAutoPowerOffTime (reads byte 18)
};

// USB media and the system update: the auto power-off count around long operations.
struct UsbMediaPeers {
  void (*stopAutoPowerOffCount)();
  void (*startAutoPowerOffCount)();
};

struct ServicePeers {
  LinkPeers links;
  PowerPeers power;
  SettingApplyPeers settings;
  UsbMediaPeers usbMedia;
};

const ServicePeers& servicePeers();
void installServicePeers(const ServicePeers& peers);
// Prints "[Start] services::ServicePeers.<part>.<entry> is not installed" for each entry left
// out; their count.
int reportMissingServicePeers();

}  // namespace services
