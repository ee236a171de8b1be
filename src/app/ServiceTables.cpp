/*
 * Fills the function-pointer tables through which the device services reach the user interface and
 * the other subsystems, and installs them. Where the signatures fit, an entry is the function
 * itself; elsewhere a lambda without captures converts arguments or looks its target up. Entries
 * that go through services() or pageFunctions() do so at each call, not when the table is built.
 * Every table starts zeroed, so an entry left out stays null and can be reported.
 */
#include "app/ServiceTables.h"

#include <time.h>

#include "app/Services.h"
#include "app/midi/MidiClockDetector.h"
#include "app/sequencer/DemoSongs.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"
#include "app/synth/SynthApi.h"
#include "audio/AudioThread.h"
#include "audio/player/AudioPlayer.h"
#include "services/FirmwareVersions.h"
#include "services/KeyScannerLink.h"
#include "services/PanelCommands.h"
#include "services/PanelLink.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/SetListControl.h"
#include "services/SettingsStore.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"
#include "services/Version.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/QuickPopups.h"
#include "ui/SongList.h"
#include "ui/StyleTransport.h"
#include "ui/SwitchState.h"

namespace app {

services::UiCalls programUiCalls() {
  namespace ui = m52600::ui;
  services::UiCalls t{};
  t.isSwitchDown = &ui::isSwitchDown;
  t.isShiftDown = &ui::isShiftDown;
  t.isSpeakerOff = &ui::isSpeakerOff;
  t.currentPage = &ui::currentPage;
  t.currentMode = &ui::currentMode;
  t.isSongRecordArmed = &ui::isSongRecordArmed;
  t.loadPartSounds = &ui::loadPartSounds;
  t.setPartSound = &ui::setPartSound;
  t.showPartLeds = &ui::showPartLeds;
  t.applySplitPointSetting = &ui::applySplitPointSetting;
  t.showSplitEnsembleLeds = &ui::showSplitEnsembleLeds;
  t.refreshTransportMarks = &ui::refreshTransportMarks;
  t.applyMetronomeLevelSetting = &ui::applyMetronomeLevelSetting;
  t.showScaleKeys = &ui::showScaleKeys;
  t.hideScaleKeys = &ui::hideScaleKeys;
  t.currentSongIndex = &ui::currentSongIndex;
  t.stopSongPlayback = [] { ui::pageFunctions().stopSongPlayback(); };
  return t;
}

namespace {

services::LinkPeers programLinkPeers() {
  services::LinkPeers t{};
  t.routeKeyboardMidiInput = [](int nSource, const uint8_t* pkbyBytes, int nLength) {
    services().keyboardRouter->routeKeyboardMidiInput(nSource, pkbyBytes, nLength);
  };
  t.setMasterVolume = [](float fVolume) { services().audioVolume->setMasterVolume(fVolume); };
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
  // Any nonzero value counts as true, so 2 does the same as 1.
  t.setDcJack = [](int n) { api::power::setDcJack(n != 0); };
  t.pedalDataInput = &api::pedal::dataInput;
  return t;
}

services::PowerPeers programPowerPeers() {
  services::PowerPeers t{};
  // The clear comes before the two texts, since after them it would wipe them from the display.
  t.showPowerOff = [] {
    api::lcd::sendClearAllNow();
    api::lcd::displayTitleAsync("Power Off    ");
    api::lcd::displayValueAsync("See You !   ");
  };
  t.saveSettings = [] { saveSettingData(); };  // it says itself what failed
  t.settingByte = [](int n) { return settingDataValues.get(n); };
  t.isSpecialBootMode = [] { return ::isSpecialBootMode(); };
  t.stopAudioThread = &audio::stopAudioThread;
  t.isAudioThreadStopped = &audio::isAudioThreadStopped;
  t.deleteActivePlayer = &api::audioPlayer::deleteActiveInstance;
  t.runShellCommand = &::runShellCommand;
  // 2500 ms become 2 s and 500000000 ns. After a signal the loop sleeps only the time nanosleep
  // wrote back as left, so the wait is not cut short.
  t.sleepMs = [](int nMs) {
    timespec tWait{nMs / 1000, long(nMs % 1000) * 1000000};
    while (nanosleep(&tWait, &tWait) != 0) {
    }
  };
  // The panel is told first, then the key scanner. The two bytes live on this function's stack, so
  // keyScannerSend has to be done with them when it returns.
  t.sendPowerOffCommands = [] {
    panelSendPowerOff();
    const uint8_t abyOff[2] = {0xFC, 0xFC};
    keyScannerSend(abyOff, sizeof abyOff);
  };
  // Active means a transport state of 1 or 3, a running song, demo mode or a busy audio file, and
  // the tests stop at the first that holds. State 2 with none of the others gives false.
  t.isPlaybackActive = [] {
    const int nStyle = m52600::ui::pageFunctions().songTransportState();
    const PerformanceUiCalls& rk = performanceUiCalls();
    return nStyle == 1 || nStyle == 3 || rk.isSongRunning() || ::isDemoMode() || rk.isAudioFileBusy();
  };
  // The count becomes an unsigned size, so it must not be negative: -1 would turn into a huge
  // length.
  t.keyScannerSend = [](const uint8_t* pbyBytes, int nCount) { ::keyScannerSend(pbyBytes, size_t(nCount)); };
  return t;
}

services::SettingApplyPeers programSettingApplyPeers() {
  services::SettingApplyPeers t{};
  t.setPedalPolarity = &api::pedal::setPolarity;
  t.setPedalMode = &api::pedal::setMode;
  t.setAutoPowerOffTime = &api::power::setAutoPowerOffTime;
  return t;
}

}  // namespace

services::ServicePeers programServicePeers() {
  services::ServicePeers t{};
  t.links = programLinkPeers();
  t.power = programPowerPeers();
  t.settings = programSettingApplyPeers();
  // Filled by position, so the order has to follow the fields of the struct: the function that
  // stops the count first, then the one that starts it.
  t.usbMedia = {&api::power::stopAutoPowerOffCount, &api::power::startAutoPowerOffCount};
  return t;
}

// Entries that use services() need the services installed before they are called, not before they
// are put into the tables here.
void installServiceCalls() {
  services::installUiCalls(programUiCalls());
  services::installServicePeers(programServicePeers());
}

}  // namespace app
