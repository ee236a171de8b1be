#include "services/DeviceSeams.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> g_bSpeakerOff{false};

// Prints what reaches the hub from the keyboard: "[MIDI] keyboard: 90 3C 64".
void PrintKeyboardInput(int, const uint8_t* pbyBytes, int nLength) {
  char szLine[64];
  int n = std::snprintf(szLine, sizeof szLine, "[MIDI] keyboard:");
  for (int i = 0; i < nLength && n < int(sizeof szLine) - 4; ++i)
    n += std::snprintf(szLine + n, sizeof szLine - size_t(n), " %02X", pbyBytes[i]);
  std::puts(szLine);
}
}  // namespace

void setSpeakerOffStandIn(bool bOff) { g_bSpeakerOff.store(bOff, std::memory_order_relaxed); }

DeviceSeams deviceSeamStandIns() {
  DeviceSeams t = {};
  t.routeKeyboardMidiInput = &PrintKeyboardInput;
  t.setMasterVolume = [](float) {};
  t.isSpeakerOff = [] { return g_bSpeakerOff.load(std::memory_order_relaxed); };
  t.checkMidiClockLost = [] {};
  t.isDemoMode = [] { return 0; };
  t.isQuarterTonePedalMode = [] { return false; };
  t.getTransposeSetting = [] { return 0; };
  t.cancelSoundNameBlinkDelay = [] {};
  t.readPanelFirmwareVersion = [] {};
  t.isPanelFirmwareNewer = [] { return false; };  // no newer image
  t.setKeyScannerVersion = [](int, int) {};
  t.mainSystemVersionMajor = [] { return 0; };
  t.mainSystemVersionMinor = [] { return 0; };
  t.powerOff = [] {};
  t.setBatteryLevel = [](int) {};
  t.setDcJack = [](int) {};
  t.pedalDataInput = [](int) {};
  return t;
}

namespace {
DeviceSeams g_tSeams = deviceSeamStandIns();
}

const DeviceSeams& deviceSeams() { return g_tSeams; }
void installDeviceSeams(const DeviceSeams& rkSeams) { g_tSeams = rkSeams; }

