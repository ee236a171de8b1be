#pragma once
// Header-only, since only the application's tests take it.
// Recording fakes of every later subsystem behind the application's seams, on a fake clock:
// each action is logged as "name" or "name(argument)" in call order (thread bodies log on
// their own thread before they report ready). Installed while the object lives; the host
// stand-ins come back after it.
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppReady.h"
#include "app/Services.h"
#include "support/app/ProgramKit.h"

namespace test {

class RecordingServices;
// The fakes installed now; null when none.
inline RecordingServices* g_poCurrent = nullptr;

class RecordingServices final : public app::Clock,
                                public app::DeviceServices,
                                public app::MidiDevices,
                                public app::PanelLink,
                                public app::KeyScannerLink,
                                public app::AudioEngine,
                                public app::UserInterface,
                                public app::ScriptHost,
                                public app::SongSequencer,
                                public app::BeatClock,
                                public app::ClockDetector,
                                public app::SetList,
                                public app::Settings,
                                public app::Versions,
                                public app::PresetLoaders,
                                public app::MidiHub {
 public:
  RecordingServices();
  ~RecordingServices() override;

  std::vector<std::string> Log() const;
  void ClearLog();
  bool Logged(const std::string& rks) const;

  // Set-up.
  int m_nBootMode = 0;
  int m_nKeyScannerTestResult = 1;   // 0: the key scanner never answers
  bool m_bKeyScannerImage = true;    // false: no valid firmware image
  int64_t m_nPanelReadyAfterMs = 0;  // the panel reports ready once the fake clock passes it
  // Bytes the song sequencer puts out, taken by the pump.
  void QueueSequencerBytes(const std::vector<int>& rkv);
  // Called by stylePerformanceAt before it answers (a request stored during the apply).
  void (*m_pfnDuringStyleLookup)() = nullptr;

  // What reached the hub: "source: bytes" with the bytes in hex, e.g. "2: 90 3C 64".
  std::vector<std::string> TakeRouted();

  // Clock: sleeping advances the fake time and sleeps as long for real, or, with fast time,
  // only yields (so that waits of seconds pass at once) until the panel reports ready.
  std::atomic<bool> m_bFastTime{false};
  int64_t monotonicNs() override { return m_nNowNs.load(); }
  void sleepMs(int ms) override;
  void AdvanceMs(int ms) { m_nNowNs += int64_t(ms) * 1000000; }

  // Device.
  void loadDigitalAmpEqNames() override { Record("loadDigitalAmpEqNames"); }
  void exportGpios() override { Record("exportGpios"); }
  void phonesMonitorThread() override { Record("phonesMonitorThread"); }
  void initializePedal(int mode) override { Record("initializePedal(" + std::to_string(mode) + ")"); }
  void initJoystickCalibration() override { Record("initJoystickCalibration"); }
  int runShellCommand(const char* line) override {
    Record(std::string("runShellCommand(") + line + ")");
    return 1;
  }
  // MIDI devices.
  void enumerateMidiDevices() override { Record("enumerateMidiDevices"); }
  void midiInputThread() override { Record("midiInputThread"); }
  void openMidiOutput(int device) override { Record("openMidiOutput(" + std::to_string(device) + ")"); }
  // Panel.
  void startPanelLink() override { Record("startPanelLink"); }
  bool isPanelReady() override;
  int getBootMode() override { return m_nBootMode; }
  // Key scanner.
  void keyScannerThread() override;
  bool isKeyScannerReady() override { return m_bKeyScannerReady.load(); }
  void stopKeyScannerThread() override;
  void keyScannerSendStart() override { Record("keyScannerSendStart"); }
  bool readKeyScannerFirmwareImage() override {
    Record("readKeyScannerFirmwareImage");
    return m_bKeyScannerImage;
  }
  // Audio.
  void audioThreadMain() override;
  bool isAudioThreadReady() override { return m_bAudioReady.load(); }
  // User interface.
  void resetOutputGain() override { Record("resetOutputGain"); }
  void setBootMode7StartFlag() override { Record("setBootMode7StartFlag"); }
  void runInternalTest(int step) override { Record("runInternalTest(" + std::to_string(step) + ")"); }
  int internalTestResult(int step) override;
  void uiThreadMain() override;
  bool isUiReady() override { return m_bUiReady.load(); }
  // Script host: reports ready; the script ends when the pump fake has run.
  void luaThreadMain() override;
  bool isScriptRunning() override { return m_bScriptRunning.load(); }
  // The run loop's pump: logs and ends the script.
  static void RunPump();
  // A pump that returns while the script still runs; the script ends 30 ms later.
  static void RunPumpReturningEarly();
  // Song sequencer.
  void initSongSequencer() override { Record("initSongSequencer"); }
  void songSequencerTick(uint32_t) override {}
  int getSequencerMidiOutCount() override;
  int getSequencerMidiOutByte() override;
  void closeSongSequencer() override { Record("closeSongSequencer"); }
  void songSequencerMidiIn(uint8_t s, uint8_t d1, uint8_t d2) override;
  // Beat clock, clock detector, set list, settings.
  void beatClockTick(uint32_t) override {}
  void resetMidiClockDetector() override { Record("resetMidiClockDetector"); }
  void initSetList() override { Record("initSetList"); }
  void recallCurrentSetList() override { Record("recallCurrentSetList"); }
  void loadSettingData() override { Record("loadSettingData"); }
  // Versions.
  void readVersionFiles() override { Record("readVersionFiles"); }
  const char* getVersionString(int type) override;
  void showFullVersionName() override;
  // Preset loaders.
  void initializeChordVariation() override { Record("initializeChordVariation"); }
  void appendChordVariationResource(const char* p) override {
    Record(std::string("appendChordVariationResource(") + p + ")");
  }
  void initializeStyles() override { Record("initializeStyles"); }
  void appendStylePerformanceData(const char* p) override {
    Record(std::string("appendStylePerformanceData(") + p + ")");
  }
  void initializeKeyboardSetData() override { Record("initializeKeyboardSetData"); }
  void appendKeyboardSetData(const char* p) override { Record(std::string("appendKeyboardSetData(") + p + ")"); }
  void initializeMusicStyleData() override { Record("initializeMusicStyleData"); }
  void appendMusicStyleData(const char* p) override { Record(std::string("appendMusicStyleData(") + p + ")"); }
  void resetAppState() override { Record("resetAppState"); }
  const uint8_t* stylePerformanceAt(int n) override;
  const uint8_t* getMusicStylePerformance(int n) override;
  // Hub.
  void routeGeneratedMidi(int source, const uint8_t* bytes, int length) override;

  void Record(const std::string& rks);

 private:
  mutable std::mutex m_oMutex;
  std::vector<std::string> m_vLog;
  std::vector<std::string> m_vRouted;
  std::deque<int> m_dqSequencerOut;
  std::vector<uint8_t> m_vPerformance;
  std::atomic<int64_t> m_nNowNs{0};
  std::atomic<bool> m_bKeyScannerReady{false};
  std::atomic<bool> m_bAudioReady{false};
  std::atomic<bool> m_bUiReady{false};
  std::atomic<bool> m_bScriptRunning{true};
  app::Services m_tPrevious;
};

inline RecordingServices::RecordingServices() : m_vPerformance(1472, 0), m_tPrevious(app::services()) {
  g_poCurrent = this;
  test::installServicesOverProgram(
      app::Services{this, this, this, this, this, this, this, this, this, this, this, this, this, this, this, this,
                    // the keyboard router, ensemble, tempo, master volume and diagnosis: the stand-ins
                    nullptr, nullptr, nullptr, nullptr, nullptr});
}

inline RecordingServices::~RecordingServices() {
  test::installServicesOverProgram(m_tPrevious);
  g_poCurrent = nullptr;
}

inline void RecordingServices::Record(const std::string& rks) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vLog.push_back(rks);
}

inline std::vector<std::string> RecordingServices::Log() const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_vLog;
}

inline void RecordingServices::ClearLog() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vLog.clear();
}

inline bool RecordingServices::Logged(const std::string& rks) const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  for (const std::string& rksEntry : m_vLog)
    if (rksEntry == rks) return true;
  return false;
}

inline void RecordingServices::sleepMs(int ms) {
  AdvanceMs(ms);
  if (m_bFastTime)
    sched_yield();
  else
    usleep(useconds_t(ms) * 1000);
}

inline bool RecordingServices::isPanelReady() {
  if (m_nNowNs.load() < m_nPanelReadyAfterMs * 1000000) return false;
  m_bFastTime = false;
  return true;
}

inline void RecordingServices::keyScannerThread() {
  Record("keyScannerThread");
  m_bKeyScannerReady = true;
}

inline void RecordingServices::stopKeyScannerThread() {
  Record("stopKeyScannerThread");
  m_bKeyScannerReady = false;
}

inline void RecordingServices::audioThreadMain() {
  Record("audioThreadMain");
  m_bAudioReady = true;
}

inline int RecordingServices::internalTestResult(int step) {
  Record("internalTestResult(" + std::to_string(step) + ")");
  return m_nKeyScannerTestResult;
}

inline void RecordingServices::uiThreadMain() {
  Record("uiThreadMain");
  m_bUiReady = true;
}

inline void RecordingServices::luaThreadMain() {
  Record("luaThreadMain");
  setApplicationReady();
}

inline void RecordingServices::RunPump() {
  if (!g_poCurrent) return;
  g_poCurrent->Record("runEnginePump");
  g_poCurrent->m_bScriptRunning = false;
}

inline void RecordingServices::RunPumpReturningEarly() {
  if (!g_poCurrent) return;
  g_poCurrent->Record("runEnginePump");
  RecordingServices* poFakes = g_poCurrent;
  std::thread([poFakes] {
    usleep(30000);
    poFakes->m_bScriptRunning = false;
  }).detach();
}

inline void RecordingServices::QueueSequencerBytes(const std::vector<int>& rkv) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_dqSequencerOut.insert(m_dqSequencerOut.end(), rkv.begin(), rkv.end());
}

inline int RecordingServices::getSequencerMidiOutCount() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return int(m_dqSequencerOut.size());
}

inline int RecordingServices::getSequencerMidiOutByte() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (m_dqSequencerOut.empty()) return -1;
  const int n = m_dqSequencerOut.front();
  m_dqSequencerOut.pop_front();
  return n;
}

inline void RecordingServices::songSequencerMidiIn(uint8_t s, uint8_t d1, uint8_t d2) {
  char sz[48];
  std::snprintf(sz, sizeof sz, "songSequencerMidiIn(%02X %02X %02X)", s, d1, d2);
  Record(sz);
}

inline const char* RecordingServices::getVersionString(int type) {
  static const char* const kapsz[] = {"main", "preset", "rootfs", "panel", "keyscanner", "kernel", "uboot"};
  return type >= 0 && type < 7 ? kapsz[type] : "";
}

inline void RecordingServices::showFullVersionName() {
  Record("showFullVersionName");
  std::printf("Banner main\n");
}

inline const uint8_t* RecordingServices::stylePerformanceAt(int n) {
  Record("stylePerformanceAt(" + std::to_string(n) + ")");
  if (m_pfnDuringStyleLookup) {
    void (*pfn)() = m_pfnDuringStyleLookup;
    m_pfnDuringStyleLookup = nullptr;
    pfn();
  }
  return m_vPerformance.data();
}

inline const uint8_t* RecordingServices::getMusicStylePerformance(int n) {
  Record("getMusicStylePerformance(" + std::to_string(n) + ")");
  return m_vPerformance.data();
}

inline void RecordingServices::routeGeneratedMidi(int source, const uint8_t* bytes, int length) {
  std::string s = std::to_string(source) + ":";
  char sz[4];
  for (int i = 0; i < length; ++i) {
    std::snprintf(sz, sizeof sz, " %02X", bytes[i]);
    s += sz;
  }
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vRouted.push_back(s);
}

inline std::vector<std::string> RecordingServices::TakeRouted() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  std::vector<std::string> v;
  v.swap(m_vRouted);
  return v;
}

}  // namespace test
