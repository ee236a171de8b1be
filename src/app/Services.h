#pragma once
// What start-up, the engine pump and external MIDI call of the other subsystems (device
// services, raw MIDI, the panel and key-scanner links, audio, the user interface, the script
// host, the song sequencer, the beat clock, the clock detector, set lists, settings, versions,
// preset loaders, the MIDI hub and its keyboard router, the ensemble generator, the global
// tempo, the master volume and the diagnosis). Each is one interface; the process holds one
// object of each, over the real subsystem (ProgramServices.cpp), and tests install recording
// fakes. The composition root installs them once, before the threads start: the pointers are
// read without a lock, on any thread (start-up, the engine pump, MIDI input, the hub's sources).
#include <cstdint>

namespace app {

// The platform clock of start-up and the pump: CLOCK_MONOTONIC and sleeps.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t monotonicNs() = 0;
  virtual void sleepMs(int ms) = 0;
};

// Device data and the phones-jack watch.
class DeviceServices {
 public:
  virtual ~DeviceServices() = default;
  virtual void loadDigitalAmpEqNames() = 0;
  virtual void exportGpios() = 0;
  virtual void phonesMonitorThread() = 0;  // thread body
  virtual void initializePedal(int mode) = 0;
  virtual void initJoystickCalibration() = 0;
  // 1 when "/bin/sh -c" ran the line and it exited with status 0.
  virtual int runShellCommand(const char* commandLine) = 0;
};

// Raw MIDI devices: the device table, the MIDI input thread and the MIDI out devices.
class MidiDevices {
 public:
  virtual ~MidiDevices() = default;
  virtual void enumerateMidiDevices() = 0;
  virtual void midiInputThread() = 0;  // thread body
  virtual void openMidiOutput(int device) = 0;
};

class PanelLink {
 public:
  virtual ~PanelLink() = default;
  // Starts the panel link thread, which sets the panel-ready flag at its end.
  virtual void startPanelLink() = 0;
  virtual bool isPanelReady() = 0;
  // 0 to 13; 127 when the panel never answered.
  virtual int getBootMode() = 0;
};

class KeyScannerLink {
 public:
  virtual ~KeyScannerLink() = default;
  virtual void keyScannerThread() = 0;  // thread body; ready while it runs
  virtual bool isKeyScannerReady() = 0;
  virtual void stopKeyScannerThread() = 0;
  virtual void keyScannerSendStart() = 0;
  // Reads the key-scanner firmware image's header: true when it was read whole with the magic.
  // No image, no flashing.
  virtual bool readKeyScannerFirmwareImage() = 0;
};

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  virtual void audioThreadMain() = 0;  // thread body
  virtual bool isAudioThreadReady() = 0;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  virtual void resetOutputGain() = 0;
  // The byte the normal-operation UI reads when it builds its pages.
  virtual void setBootMode7StartFlag() = 0;
  virtual void runInternalTest(int step) = 0;
  virtual int internalTestResult(int step) = 0;  // 1 pass, 0 fail
  virtual void uiThreadMain() = 0;               // thread body
  virtual bool isUiReady() = 0;
};

// The script host. Its thread calls setApplicationReady once its state exists and, when the
// shell script has returned, clears its run flag and then calls requestEnginePumpStop.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual void luaThreadMain() = 0;  // thread body
  // 1 from the start of the process until the shell script has returned.
  virtual bool isScriptRunning() = 0;
};

class SongSequencer {
 public:
  virtual ~SongSequencer() = default;
  virtual void initSongSequencer() = 0;
  virtual void songSequencerTick(uint32_t ms) = 0;
  virtual int getSequencerMidiOutCount() = 0;
  virtual int getSequencerMidiOutByte() = 0;
  virtual void closeSongSequencer() = 0;
  virtual void songSequencerMidiIn(uint8_t status, uint8_t data1, uint8_t data2) = 0;
};

class BeatClock {
 public:
  virtual ~BeatClock() = default;
  virtual void beatClockTick(uint32_t ms) = 0;
};

class ClockDetector {
 public:
  virtual ~ClockDetector() = default;
  virtual void resetMidiClockDetector() = 0;
};

class SetList {
 public:
  virtual ~SetList() = default;
  virtual void initSetList() = 0;
  virtual void recallCurrentSetList() = 0;
};

class Settings {
 public:
  virtual ~Settings() = default;
  virtual void loadSettingData() = 0;
};

class Versions {
 public:
  virtual ~Versions() = default;
  virtual void readVersionFiles() = 0;
  virtual const char* getVersionString(int type) = 0;  // 0 main system .. 6 boot loader
  virtual void showFullVersionName() = 0;              // prints the banner line
};

// The preset data: chord-variation resources, style performances, keyboard sets, music
// styles and the application state. Paths are the board's absolute paths; the loaders
// prefix them with the board root.
class PresetLoaders {
 public:
  virtual ~PresetLoaders() = default;
  virtual void initializeChordVariation() = 0;
  virtual void appendChordVariationResource(const char* path) = 0;
  virtual void initializeStyles() = 0;
  virtual void appendStylePerformanceData(const char* path) = 0;
  virtual void initializeKeyboardSetData() = 0;
  virtual void appendKeyboardSetData(const char* path) = 0;
  virtual void initializeMusicStyleData() = 0;
  virtual void appendMusicStyleData(const char* path) = 0;
  virtual void resetAppState() = 0;
  // The 1472-byte record n, or null when there is none.
  virtual const uint8_t* stylePerformanceAt(int n) = 0;
  virtual const uint8_t* getMusicStylePerformance(int n) = 0;
};

// The MIDI hub's router of generated MIDI.
enum Source : int { Source_Keyboard = 0, Source_Midi = 1, Source_Arranger = 2, Source_Sequencer = 3 };
class MidiHub {
 public:
  virtual ~MidiHub() = default;
  virtual void routeGeneratedMidi(int source, const uint8_t* bytes, int length) = 0;
};

// The MIDI hub's keyboard router: one complete channel message (1 to 3 bytes, status first)
// of Source_Keyboard or Source_Midi.
class KeyboardRouter {
 public:
  virtual ~KeyboardRouter() = default;
  virtual void routeKeyboardMidiInput(int source, const uint8_t* bytes, int length) = 0;
};

// The ensemble harmony generator's reset, which the MIDI input thread calls as it starts.
class Ensemble {
 public:
  virtual ~Ensemble() = default;
  virtual void ensembleInitialize() = 0;
};

// The global tempo's input from the MIDI clock detector: beats per minute, -1 clock lost.
class GlobalTempo {
 public:
  virtual ~GlobalTempo() = default;
  virtual void setExternalTempo(int tempo) = 0;
};

// The audio engine's master volume (api::audio::setMasterVolume, which the process installs),
// 0.0 to 1.0.
class AudioVolume {
 public:
  virtual ~AudioVolume() = default;
  virtual void setMasterVolume(float volume) = 0;
};

// The diagnosis functions the factory jig's SysEx commands call (m52600::ui::diag).
class Diagnosis {
 public:
  virtual ~Diagnosis() = default;
  virtual void markJigReply() = 0;
  virtual void sendKernelVersion() = 0;
  virtual void sendUniqueIdByte(int code, int request) = 0;
  virtual void startInternalTest() = 0;
  virtual void setAmplifierOn(bool on) = 0;
  virtual void setJigParameters(int a, int b) = 0;
  virtual void nextStep() = 0;
  virtual void previousStep() = 0;
  virtual void nextTest() = 0;
  virtual void previousTest() = 0;
  virtual void setJigValue(int item, int value) = 0;
  virtual void selectTest(int test, int step) = 0;
};

struct Services {
  Clock* clock;
  DeviceServices* device;
  MidiDevices* midiDevices;
  PanelLink* panel;
  KeyScannerLink* keyScanner;
  AudioEngine* audio;
  UserInterface* ui;
  ScriptHost* script;
  SongSequencer* sequencer;
  BeatClock* beatClock;
  ClockDetector* clockDetector;
  SetList* setList;
  Settings* settings;
  Versions* versions;
  PresetLoaders* presets;
  MidiHub* hub;
  KeyboardRouter* keyboardRouter;
  Ensemble* ensemble;
  GlobalTempo* tempo;
  AudioVolume* audioVolume;
  Diagnosis* diagnosis;
};

// The installed services: none until the composition root installs the program's.
Services& services();
// Takes the services as given: a field left null stays null, and start-up names it.
void installServices(const Services& rkServices);
// Prints "[Start] Services.<entry> is not installed" for each field left out; their count.
int reportUninstalledServices();

// Boot modes 1, 5, 6 and 8 to 13 (diagnosis and factory tests).
bool isSpecialBootMode();

}  // namespace app
