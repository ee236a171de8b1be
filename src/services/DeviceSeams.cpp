#include "services/DeviceSeams.h"

#include <atomic>

#include "app/Services.h"
#include "app/midi/MidiClockDetector.h"
#include "app/state/AppState.h"
#include "app/sequencer/DemoSongs.h"
#include "app/synth/SynthApi.h"
#include "services/FirmwareVersions.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "services/UiCalls.h"
#include "services/Version.h"

DeviceSeams deviceSeamStandIns() {
  DeviceSeams t = {};
  // The hub's input and the master volume are the application's own seams.
  t.routeKeyboardMidiInput = [](int nSource, const uint8_t* pkbyBytes, int nLength) {
    app::services().keyboardRouter->routeKeyboardMidiInput(nSource, pkbyBytes, nLength);
  };
  t.setMasterVolume = [](float fVolume) { app::services().audioVolume->setMasterVolume(fVolume); };
  t.isSpeakerOff = [] { return services::uiCalls().isSpeakerOff(); };  // the quick popup's speaker switch
  t.checkMidiClockLost = &::checkMidiClockLost;
  t.isDemoMode = [] { return ::isDemoMode() ? 1 : 0; };  // the demo songs' flag
  t.isQuarterTonePedalMode = [] { return api::pedal::getMode() == api::pedal::OperationMode_QuarterTone; };
  t.getTransposeSetting = &::getTransposeSetting;  // the application state's
  t.cancelSoundNameBlinkDelay = &::cancelSoundNameBlinkDelay;
  t.readPanelFirmwareVersion = &::readPanelFirmwareVersion;
  t.isPanelFirmwareNewer = &::isPanelFirmwareNewer;
  t.setKeyScannerVersion = &::setKeyScannerVersion;
  t.mainSystemVersionMajor = &api::version::mainSystem::majorVersion;
  t.mainSystemVersionMinor = &api::version::mainSystem::minorVersion;
  t.powerOff = &api::power::powerOff;
  t.setBatteryLevel = &api::power::setBatteryLevel;
  t.setDcJack = [](int n) { api::power::setDcJack(n != 0); };
  t.pedalDataInput = &api::pedal::dataInput;
  return t;
}

namespace {
DeviceSeams g_tSeams = deviceSeamStandIns();
}

const DeviceSeams& deviceSeams() { return g_tSeams; }
void installDeviceSeams(const DeviceSeams& rkSeams) { g_tSeams = rkSeams; }

