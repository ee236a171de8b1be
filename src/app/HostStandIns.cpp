// The host stand-ins of the subsystems that are built later: each does the least that start-up
// and the engine pump need of it on a machine without the board (threads report ready at
// once, nothing else is produced). The GPIO lines, the phones watch and the panel and
// key-scanner links are the real ones: on the host they meet the board folder's sysfs files
// and the host board kit's simulators (tools/hostboard).
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/BoardRoot.h"
#include "app/ChordVariationResources.h"
#include "apiCommands/ScriptHostService.h"
#include "ui/UiService.h"
#include "app/Services.h"
#include "audio/AudioThread.h"
#include "services/Gpio.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"
#include "services/ShellCommand.h"

namespace app {
namespace {

class HostClock final : public Clock {
 public:
  int64_t monotonicNs() override {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
  void sleepMs(int ms) override {
    timespec t{ms / 1000, long(ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0) {
    }
  }
};

class HostDevice final : public DeviceServices {
 public:
  void loadDigitalAmpEqNames() override {}
  void exportGpios() override { ::exportGpios(); }
  void phonesMonitorThread() override { ::phonesMonitorThread(); }
  void initializePedal(int) override {}
  void initJoystickCalibration() override {}
  int runShellCommand(const char* commandLine) override { return ::runShellCommand(commandLine); }
};

class HostMidiDevices final : public MidiDevices {
 public:
  void enumerateMidiDevices() override {}
  void midiInputThread() override {}
  void openMidiOutput(int) override {}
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
  bool isKeyScannerReady() override { return ::isKeyScannerReady() || ::isKeyScannerEnded(); }
  void stopKeyScannerThread() override { ::stopKeyScannerThread(); }
  void keyScannerSendStart() override { ::keyScannerSendStart(); }
};

// The real audio thread, with the board root for its preset files.
class ProgramAudio final : public AudioEngine {
 public:
  void audioThreadMain() override {
    audio::SAudioThreadOptions tOptions;
    tOptions.engine.boardRoot = boardRoot();
    tOptions.specialBootMode = isSpecialBootMode();
    audio::runAudioThread(tOptions);
  }
  bool isAudioThreadReady() override { return audio::isAudioThreadReady(); }
};

class HostSequencer final : public SongSequencer {
 public:
  void initSongSequencer() override {}
  void songSequencerTick(uint32_t) override {}
  int getSequencerMidiOutCount() override { return 0; }
  int getSequencerMidiOutByte() override { return -1; }
  void closeSongSequencer() override {}
  void songSequencerMidiIn(uint8_t, uint8_t, uint8_t) override {}
};

class HostBeatClock final : public BeatClock {
 public:
  void beatClockTick(uint32_t) override {}
};
class HostClockDetector final : public ClockDetector {
 public:
  void resetMidiClockDetector() override {}
};
class HostSetList final : public SetList {
 public:
  void initSetList() override {}
  void recallCurrentSetList() override {}
};
class HostSettings final : public Settings {
 public:
  void loadSettingData() override {}
};

class HostVersions final : public Versions {
 public:
  void readVersionFiles() override {}
  const char* getVersionString(int type) override {
    static const char* const kapsz[] = {"0.0.0-host", "fixture", "host", "none", "none", "host", "none"};
    return type >= 0 && type < 7 ? kapsz[type] : "";
  }
  void showFullVersionName() override { std::printf("TM-62 Main System Ver.%s (host board)\n", getVersionString(0)); }
};

// The chord-variation files are read for real. Until the style performance files can be
// read, the style performance table holds one record per loaded resource: its row and
// column, tempo 120, start element variation 1.
class HostPresets final : public PresetLoaders {
 public:
  static constexpr size_t kuRecordSize = 1472;

  void initializeChordVariation() override { api::chordVariation::initializeChordVariation(); }
  void appendChordVariationResource(const char* path) override {
    const std::string sPath = boardPath(path);
    const int nRows = api::chordVariation::appendChordVariationResource(sPath.c_str());
    std::printf("[Main] %s: %d style(s)\n", sPath.c_str(), nRows);
  }
  void initializeStyles() override { m_vRecords.clear(); }
  void appendStylePerformanceData(const char*) override {
    if (!m_vRecords.empty()) return;
    const DWORD dwRows = chordVariationResources.m_dwEntryCount;
    m_vRecords.assign(size_t(dwRows) * kuRecordSize, 0);
    for (DWORD i = 0; i < dwRows; ++i) {
      uint8_t* pbyRecord = &m_vRecords[size_t(i) * kuRecordSize];
      pbyRecord[30] = uint8_t(i / api::chordVariation::kRowWidth);
      pbyRecord[31] = uint8_t(i % api::chordVariation::kRowWidth);
      pbyRecord[33] = 120;
    }
  }
  void initializeKeyboardSetData() override {}
  void appendKeyboardSetData(const char*) override {}
  void initializeMusicStyleData() override {}
  void appendMusicStyleData(const char*) override {}
  void resetAppState() override {}
  const uint8_t* stylePerformanceAt(int n) override {
    if (n < 0 || size_t(n) >= m_vRecords.size() / kuRecordSize) return nullptr;
    return &m_vRecords[size_t(n) * kuRecordSize];
  }
  const uint8_t* getMusicStylePerformance(int) override { return nullptr; }

 private:
  std::vector<uint8_t> m_vRecords;
};

// Prints every message with the engine's time.
class HostHub final : public MidiHub {
 public:
  void routeGeneratedMidi(int source, const uint8_t* bytes, int length) override {
    char szLine[64];
    int n = std::snprintf(szLine, sizeof szLine, "[MIDI] %6u ms %s:", unsigned(CKernelHostPort::Instance().GetTime()),
                          source == Source_Sequencer ? "sequencer" : "arranger");
    for (int i = 0; i < length && n < int(sizeof szLine) - 4; ++i)
      n += std::snprintf(szLine + n, sizeof szLine - size_t(n), " %02X", bytes[i]);
    std::puts(szLine);
  }
};

// Built once and never destroyed: detached threads may still use them while the process ends.
struct SHostStandIns {
  HostClock m_oClock;
  HostDevice m_oDevice;
  HostMidiDevices m_oMidiDevices;
  BoardPanel m_oPanel;
  BoardKeyScanner m_oKeyScanner;
  ProgramAudio m_oAudio;
  HostSequencer m_oSequencer;
  HostBeatClock m_oBeatClock;
  HostClockDetector m_oClockDetector;
  HostSetList m_oSetList;
  HostSettings m_oSettings;
  HostVersions m_oVersions;
  HostPresets m_oPresets;
  HostHub m_oHub;
};

}  // namespace

Services hostStandIns() {
  static SHostStandIns* s_pt = new SHostStandIns();
  return Services{&s_pt->m_oClock,     &s_pt->m_oDevice,        &s_pt->m_oMidiDevices,
                  &s_pt->m_oPanel,     &s_pt->m_oKeyScanner,    &s_pt->m_oAudio,
                  &m52600::ui::userInterfaceService(), &apiCommands::scriptHostService(),           &s_pt->m_oSequencer,
                  &s_pt->m_oBeatClock, &s_pt->m_oClockDetector, &s_pt->m_oSetList,
                  &s_pt->m_oSettings,  &s_pt->m_oVersions,      &s_pt->m_oPresets,
                  &s_pt->m_oHub};
}

Services& services() {
  static Services s_tServices = hostStandIns();
  return s_tServices;
}

void installServices(const Services& rkServices) { services() = rkServices; }

bool isSpecialBootMode() {
  switch (services().panel->getBootMode()) {
    case 1:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      return true;
    default:
      return false;
  }
}

}  // namespace app
