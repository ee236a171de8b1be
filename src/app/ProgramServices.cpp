// The program's services: every interface of Services.h over its subsystem's real functions.
// On the host the GPIO lines, the phones watch and the panel and key-scanner links meet the
// board folder's sysfs files and the host board kit's simulators (tools/hostboard).
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/BoardRoot.h"
#include "app/ChordVariationResources.h"
#include "app/PumpHandOff.h"
#include "app/hub/HubServices.h"
#include "app/hub/MidiApi.h"
#include "app/midi/MidiClockDetector.h"
#include "app/midi/RawMidi.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/SequencerService.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/tempo/BeatClock.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/AudioApi.h"
#include "apiCommands/ScriptHostService.h"
#include "ui/UiService.h"
#include "app/ProgramAudio.h"
#include "app/ProgramSeams.h"
#include "app/Services.h"
#include "audio/AudioThread.h"
#include "audio/Energizer.h"
#include "audio/player/AudioPlayer.h"
#include "services/DigitalAmp.h"
#include "services/FirmwareVersions.h"
#include "services/Gpio.h"
#include "services/JoystickCalibration.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"
#include "services/Pedal.h"
#include "services/SetListControl.h"
#include "services/SettingsStore.h"
#include "services/ShellCommand.h"
#include "services/Version.h"
#include "ui/diag/DiagPages.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/JigSysEx.h"
#include "ui/diag/TestSignalGenerator.h"

namespace app {

// Each call fills a fresh options object and also runs initTestSignalGenerator, so this is more
// than a getter. The start-up check calls it to look for missing entries, and the audio thread
// calls it again for the options it runs with. The boot mode is read through the installed panel
// service, so installServices must have run first, and the value stays as it was at the moment of
// the call.
audio::SAudioThreadOptions programAudioThreadOptions() {
  audio::SAudioThreadOptions tOptions;
  tOptions.engine.boardRoot = boardRoot();
  tOptions.engine.handBack = &postBetweenPumpCycles;  // a program's effects, to the pump
  tOptions.specialBootMode = isSpecialBootMode();
  tOptions.engineBuilt = &api::midi::init;
  tOptions.fillPlayer = &audio::fillPlayerBlock;
  tOptions.energizer = &audio::energizerPeriod;
  // Runs before the render function goes into the options, so whoever gets them finds the
  // generator set up.
  initTestSignalGenerator();
  tOptions.testSignal = &renderTestSignal;
  tOptions.testPatternActive = &isTestPatternActive;
  tOptions.diagnosisOutputGainOn = &m52600::ui::diag::isOutputGainOn;
  // The setting is read at each call, so a changed level counts without building the options
  // again. The cast keeps the low 8 bits.
  tOptions.audioInLevel = [] { return uint8_t(settingDataValues.get(SettingByte_AudioInLevel)); };
  tOptions.setScheduling = &audio::setThreadScheduling;
  return tOptions;
}

namespace {

// Time for start-up and the pump: a reading that changes of the wall clock do not move, and a
// sleep that a signal cannot cut short.
class HostClock final : public Clock {
 public:
  // The seconds are widened to 64 bits before the multiplication, so the product cannot overflow a
  // narrower time type: 2 s and 5 ns give 2000000005.
  int64_t monotonicNs() override {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
  // Splits the time because tv_nsec has to stay below one second: 1500 ms become 1 s and 500000000
  // ns.
  void sleepMs(int ms) override {
    timespec t{ms / 1000, long(ms % 1000) * 1000000};
    // When a signal interrupts it, nanosleep writes the time still left into its second argument,
    // so the next round sleeps only the rest. The loop ends only on success, so ms must be 0 or
    // more.
    while (nanosleep(&t, &t) != 0) {
    }
  }
};

// The leading :: in these methods reaches the global function of the same name. Without it
// exportGpios, for one, would call itself without end. The same holds for the other adapters below
// that use it.
class HostDevice final : public DeviceServices {
 public:
  void loadDigitalAmpEqNames() override { ::loadDigitalAmpEqNames(); }
  void exportGpios() override { ::exportGpios(); }
  void phonesMonitorThread() override { ::phonesMonitorThread(); }
  // The int is cast to the enum without a range check, so the caller has to pass a value of
  // OperationMode.
  void initializePedal(int mode) override { api::pedal::initialize(api::pedal::OperationMode(mode)); }
  void initJoystickCalibration() override { ::initJoystickCalibration(); }
  int runShellCommand(const char* commandLine) override { return ::runShellCommand(commandLine); }
};

// The panel link.
class BoardPanel final : public PanelLink {
 public:
  void startPanelLink() override { ::startPanelLink(); }
  bool isPanelReady() override { return ::isPanelReady(); }
  int getBootMode() override { return ::getBootMode(); }
};

// The key-scanner link. A link that found no line has ended: start-up goes on without it.
class BoardKeyScanner final : public KeyScannerLink {
 public:
  void keyScannerThread() override { ::keyScannerThread(); }
  // True has two meanings here, a link that is ready and one that has ended, so a caller must not
  // take it as a promise that the scanner answers.
  bool isKeyScannerReady() override { return ::isKeyScannerReady() || ::isKeyScannerEnded(); }
  void stopKeyScannerThread() override { ::stopKeyScannerThread(); }
  void keyScannerSendStart() override { ::keyScannerSendStart(); }
  // The success of reading the version stands for the success of reading the image header: a false
  // result tells the caller that there is no image to flash.
  bool readKeyScannerFirmwareImage() override { return ::readKeyScannerFirmwareVersion(); }
};

// The real audio thread, with the board root for its preset files.
class ProgramAudio final : public AudioEngine {
 public:
  // The options are built on the audio thread itself as it starts, so they carry the boot mode the
  // panel reports at that time, not the one seen by the start-up check.
  void audioThreadMain() override { audio::runAudioThread(programAudioThreadOptions()); }
  bool isAudioThreadReady() override { return audio::isAudioThreadReady(); }
};

class HostSetList final : public SetList {
 public:
  void initSetList() override { ::initSetList(); }
  void recallCurrentSetList() override { ::recallCurrentSetList(); }
};
// The settings file under the board root.
class BoardSettings final : public Settings {
 public:
  void loadSettingData() override { ::loadSettingData(); }
};

// The version texts of the board folder.
class BoardVersions final : public Versions {
 public:
  void readVersionFiles() override { ::readVersionFiles(); }
  const char* getVersionString(int type) override { return api::version::getVersionString(type); }
  void showFullVersionName() override { api::version::mainSystem::showFullVersionName(); }
};

// The preset files, read from the board folder.
class BoardPresets final : public PresetLoaders {
 public:
  void initializeChordVariation() override { api::chordVariation::initializeChordVariation(); }
  // The board's absolute path is put under the board root first. The method returns nothing, so
  // the number of styles appended shows up only in the printed line, and a caller cannot tell an
  // empty file from a full one.
  void appendChordVariationResource(const char* path) override {
    const std::string sPath = boardPath(path);
    const int nRows = api::chordVariation::appendChordVariationResource(sPath.c_str());
    std::printf("[Main] %s: %d style(s)\n", sPath.c_str(), nRows);
  }
  void initializeStyles() override { api::style::initialize(); }
  void appendStylePerformanceData(const char* path) override {
    Report(path, api::style::appendStylePerformanceData, "style performance(s)");
  }
  void initializeKeyboardSetData() override { ::initializeKeyboardSetData(); }
  void appendKeyboardSetData(const char* path) override { Report(path, ::appendKeyboardSetData, "keyboard set(s)"); }
  void initializeMusicStyleData() override { ::initializeMusicStyleData(); }
  void appendMusicStyleData(const char* path) override { Report(path, ::appendMusicStyleData, "music style(s)"); }
  void resetAppState() override { ::resetAppState(); }
  // The cast changes only the pointer's type. The record is not copied and a null stays null, so
  // the caller has to test the result before reading from it.
  const uint8_t* stylePerformanceAt(int n) override {
    return reinterpret_cast<const uint8_t*>(::stylePerformanceAt(n));
  }
  const uint8_t* getMusicStylePerformance(int n) override {
    return reinterpret_cast<const uint8_t*>(::getMusicStylePerformance(n));
  }

 private:
  // "[Main] .../TM-62_KeyboardSetAll.bin: 3 keyboard set(s)"
  static void Report(const char* path, int (*pfnAppend)(const char*), const char* pszWhat) {
    // Kept in a local because both the append and the printed line use its c_str pointer.
    const std::string sPath = boardPath(path);
    // The append runs while the arguments of printf are worked out, so this line does the loading
    // as well as the logging. Removing it as mere output would leave the data unloaded.
    std::printf("[Main] %s: %d %s\n", sPath.c_str(), pfnAppend(sPath.c_str()), pszWhat);
  }
};

// The MIDI clock detector's tempo into the global tempo.
class ProgramTempo final : public GlobalTempo {
 public:
  // The -1 that means a lost clock goes through unchanged, so the global tempo has to handle it.
  void setExternalTempo(int tempo) override { ::setExternalTempo(tempo); }
};

// The audio engine's own.
class EngineAudioVolume final : public AudioVolume {
 public:
  // The volume is passed on without clamping, so the caller keeps it within 0.0 to 1.0.
  void setMasterVolume(float volume) override { api::audio::setMasterVolume(volume); }
};

// The diagnosis sequence and the jig handlers of the user interface.
class ProgramDiagnosis final : public Diagnosis {
 public:
  void markJigReply() override { m52600::ui::diag::markJigReply(); }
  void sendKernelVersion() override { m52600::ui::diag::sendKernelVersion(); }
  void sendUniqueIdByte(int code, int request) override { m52600::ui::diag::sendUniqueIdByte(code, request); }
  void startInternalTest() override { m52600::ui::diag::startInternalTest(); }
  void setAmplifierOn(bool on) override { m52600::ui::diag::setAmplifierOn(on); }
  void setJigParameters(int a, int b) override { m52600::ui::diag::setJigParameters(a, b); }
  void nextStep() override { m52600::ui::diag::nextStep(); }
  void previousStep() override { m52600::ui::diag::previousStep(); }
  void nextTest() override { m52600::ui::diag::nextTest(); }
  void previousTest() override { m52600::ui::diag::previousTest(); }
  void setJigValue(int item, int value) override { m52600::ui::diag::setJigValue(item, value); }
  void selectTest(int test, int step) override { m52600::ui::diag::selectTest(test, step); }
};

// Built once and never destroyed: detached threads may still use them while the process ends.
struct SProgramServices {
  // The adapters are held by value, so one allocation makes all twelve. programServices hands out
  // pointers into this object, which therefore has to stay where it is.
  HostClock m_oClock;
  HostDevice m_oDevice;
  BoardPanel m_oPanel;
  BoardKeyScanner m_oKeyScanner;
  ProgramAudio m_oAudio;
  HostSetList m_oSetList;
  BoardSettings m_oSettings;
  BoardVersions m_oVersions;
  BoardPresets m_oPresets;
  ProgramTempo m_oTempo;
  EngineAudioVolume m_oAudioVolume;
  ProgramDiagnosis m_oDiagnosis;
};

}  // namespace

// Sets all 21 fields: twelve point to the adapters above, and nine to objects the subsystems
// provide through their own accessor functions. A second call returns the same twelve adapters,
// not new ones.
Services programServices() {
  // A function-local static is initialised once, even if two threads get here together.
  static SProgramServices* s_pt = new SProgramServices();
  // Starts with every pointer null, so a field that is not set below shows up as null in the
  // start-up check.
  Services t{};
  t.clock = &s_pt->m_oClock;
  t.device = &s_pt->m_oDevice;
  t.midiDevices = &midi::rawMidi();
  t.panel = &s_pt->m_oPanel;
  t.keyScanner = &s_pt->m_oKeyScanner;
  t.audio = &s_pt->m_oAudio;
  t.ui = &m52600::ui::userInterfaceService();
  t.script = &apiCommands::scriptHostService();
  t.sequencer = &sequencer::songSequencerService();
  t.beatClock = &beatClockService();
  t.clockDetector = &midi::midiClockDetector();
  t.setList = &s_pt->m_oSetList;
  t.settings = &s_pt->m_oSettings;
  t.versions = &s_pt->m_oVersions;
  t.presets = &s_pt->m_oPresets;
  t.hub = &hub::midiHubService();
  t.keyboardRouter = &hub::keyboardRouterService();
  t.ensemble = &hub::ensembleService();
  t.tempo = &s_pt->m_oTempo;
  t.audioVolume = &s_pt->m_oAudioVolume;
  t.diagnosis = &s_pt->m_oDiagnosis;
  return t;
}

// Asks the installed panel service at each call, so a test's fake panel decides the answer too,
// and the panel must be installed before the first call. The global function of the same name
// judges the number: by the list in Services.h mode 5 is special, while 7 and the 127 of a silent
// panel are not.
bool isSpecialBootMode() { return ::isSpecialBootMode(services().panel->getBootMode()); }

}  // namespace app
