#include "fuzz/ScriptRig.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "apiCommands/LuaWrappers.h"
#include "apiCommands/ScriptHost.h"
#include "app/BoardRoot.h"
#include "app/EnginePump.h"
#include "app/PumpHandOff.h"
#include "app/Services.h"
#include "app/hub/MidiApi.h"
#include "audio/AudioThread.h"
#include "audio/Energizer.h"
#include "audio/player/AudioPlayer.h"
#include "hostboard/InstrumentRun.h"
#include "services/Power.h"
#include "services/SetListControl.h"
#include "services/SettingsStore.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"
#include "ui/PartHelpers.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"
#include "ui/PostMessage.h"
#include "ui/UiRuntime.h"
#include "ui/diag/DiagPages.h"
#include "ui/diag/TestSignalGenerator.h"

namespace fuzz {
namespace {

// The board folder goes when the process ends normally (a crash leaves it for a look).
std::string& boardFolder() {
  static std::string* s_folder = new std::string();
  return *s_folder;
}
void removeBoardFolder() {
  if (!boardFolder().empty()) std::system(("rm -rf " + shellQuote(boardFolder()) + " " + shellQuote(boardFolder() + ".make-board.log")).c_str());
}

std::string makeBoardFolder() {
  char folder[] = "/tmp/m52600-scriptXXXXXX";
  if (!mkdtemp(folder)) return "";
  boardFolder() = folder;
  std::atexit(&removeBoardFolder);
  if (!hostboard::makeBoard(folder, M52600_SOURCE_DIR, M52600_BUILD_DIR, M52600_EMULATOR)) {
    std::fprintf(stderr, "script rig: tools/make-board failed (%s.make-board.log)\n", folder);
    return "";
  }
  return folder;
}

// The page and service seams main installs, then the preset data in start-up's order.
void loadAsStartUp() {
  m52600::ui::installPartHelperSeams();
  m52600::ui::installStylePageFunctions();
  m52600::ui::installSongPageFunctions();
  installSetListSeams();
  app::installUsbMediaSeams();
  api::power::PowerPeers peers{};
  peers.sleepMs = [](int) {};
  api::power::installPowerPeers(peers);

  app::Services& services = app::services();
  services.device->loadDigitalAmpEqNames();
  services.device->exportGpios();
  services.device->initializePedal(1);
  services.device->initJoystickCalibration();
  app::PresetLoaders& presets = *services.presets;
  presets.initializeChordVariation();
  presets.appendChordVariationResource("/home/root/tmp/TM-62_defaultCV.bin");
  presets.appendChordVariationResource("/home/root/tmp/TM-62_extraCV.bin");
  presets.initializeStyles();
  presets.appendStylePerformanceData("/home/root/tmp/TM-62_StylePerformanceAll.bin");
  presets.appendStylePerformanceData("/home/root/tmp/TM-62_extraStyles.bin");
  presets.initializeKeyboardSetData();
  presets.appendKeyboardSetData("/home/root/tmp/TM-62_KeyboardSetAll.bin");
  presets.initializeMusicStyleData();
  presets.appendMusicStyleData("/home/root/tmp/TM-62_MusicStyle.bin");
  services.setList->initSetList();
  presets.resetAppState();
  services.versions->readVersionFiles();
}

// The audio thread's pipeline as the program's audio service sets it up.
audio::SAudioThreadOptions programAudioOptions() {
  audio::SAudioThreadOptions options;
  options.engine.boardRoot = app::boardRoot();
  options.engineBuilt = &api::midi::init;
  options.fillPlayer = &audio::fillPlayerBlock;
  options.energizer = &audio::energizerPeriod;
  initTestSignalGenerator();
  options.testSignal = &renderTestSignal;
  options.testPatternActive = &isTestPatternActive;
  options.diagnosisOutputGainOn = &m52600::ui::diag::isOutputGainOn;
  options.audioInLevel = [] { return uint8_t(settingDataValues.get(SettingByte_AudioInLevel)); };
  return options;
}

// The engine pump on a thread of its own. It rests while this thread runs the instrument (this
// thread then stands in for it: work handed to the pump runs here), runs one cycle when asked,
// and starts cycling every 2 ms once a call has run for 10 ms: such a call waits for the pump
// (a recording's stop waits for the take to be finished on the pump's tick).
class PumpThread {
 public:
  explicit PumpThread(app::EnginePump& pump) : m_pump(pump), m_thread([this] { loop(); }) { m_thread.detach(); }
  void callStarts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inCall = true;
    m_wake.notify_all();
  }
  // Back to rest once the cycle under way has ended.
  void callEnds() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_inCall = false;
    m_wake.notify_all();
    m_wake.wait(lock, [this] { return !m_cycling; });
  }
  void oneCycle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t target = m_cycles + 1;
    m_once = true;
    m_wake.notify_all();
    m_wake.wait(lock, [&] { return m_cycles >= target && !m_cycling; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_inCall || m_once; });
      if (!m_once && !m_wake.wait_for(lock, kCallGrace, [this] { return !m_inCall || m_once; })) {
        // The call still runs: cycle as the pump does until it ends.
        while (m_inCall && !m_once) {
          cycleUnlocked(lock);
          m_wake.wait_for(lock, std::chrono::milliseconds(app::EnginePump::knCycleMs), [this] { return !m_inCall || m_once; });
        }
      }
      if (m_once) {
        m_once = false;
        cycleUnlocked(lock);
      }
    }
  }
  void cycleUnlocked(std::unique_lock<std::mutex>& lock) {
    m_cycling = true;
    lock.unlock();
    m_pump.cycle();
    lock.lock();
    m_cycling = false;
    ++m_cycles;
    m_wake.notify_all();
  }

  static constexpr std::chrono::milliseconds kCallGrace{10};
  app::EnginePump& m_pump;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_inCall = false, m_once = false, m_cycling = false;
  uint64_t m_cycles = 0;
  std::thread m_thread;
};

// Never destroyed: the pump's thread and the kernel outlive main.
struct Threads {
  std::unique_ptr<audio::CAudioThread> audio;
  std::unique_ptr<app::EnginePump> pump;
  std::unique_ptr<PumpThread> pumpThread;
  unsigned settles = 0;
};
Threads& threads() {
  static Threads* s_threads = new Threads();
  return *s_threads;
}

}  // namespace

ScriptRig& ScriptRig::instance() {
  static ScriptRig* s_rig = new ScriptRig();
  return *s_rig;
}

ScriptRig::ScriptRig() {
  m_root = makeBoardFolder();
  if (m_root.empty() || !app::setBoardRoot(m_root.c_str()) || !app::enterPresetFolder()) return;
  const char* path = getenv("PATH");
  setenv("PATH", (m_root + "/host/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  runShellCommand((shellQuote(m_root + "/host/bin/usb-plug")).c_str());
  loadAsStartUp();

  Threads& t = threads();
  t.audio = std::make_unique<audio::CAudioThread>(programAudioOptions());
  t.audio->buildPipeline();
  t.pump = std::make_unique<app::EnginePump>();
  if (!t.pump->enter()) return;
  t.pumpThread = std::make_unique<PumpThread>(*t.pump);
  app::setPumpThread(true);  // work handed to the resting pump runs on this thread
  m52600::ui::createInterface(0);
  // The stick's first check is every 20th poll.
  for (int i = 0; i < 20; ++i) api::usbMedia::pollUsbMediaConnection();
  settle();

  m_L = apiCommands::createLuaState();
  std::map<int, std::pair<std::string, int>> byIndex;
  size_t count = 0;
  const apiCommands::RowTable* tables = apiCommands::rowTables(count);
  for (size_t i = 0; i < count; ++i)
    for (size_t r = 0; r < tables[i].count; ++r)
      byIndex[tables[i].rows[r].index] = {tables[i].rows[r].luaName, tables[i].rows[r].argc};
  const apiCommands::Overload* entries = apiCommands::overloads(count);
  for (size_t i = 0; i < count; ++i) {
    int argc = 0;
    for (const apiCommands::Row* form : entries[i].forms)
      if (form) argc = std::max<int>(argc, form->argc);
    byIndex[entries[i].index] = {entries[i].luaName, argc};
  }
  for (const auto& entry : byIndex) {
    m_functions.push_back(entry.second.first);
    m_argc.push_back(entry.second.second);
  }
}

int ScriptRig::call(int arguments, int results) {
  Threads& t = threads();
  t.pumpThread->callStarts();
  const int status = lua_pcall(m_L, arguments, results, 0);
  t.pumpThread->callEnds();
  return status;
}

// Between two calls: a pump cycle, then an audio period and the UI's drain, with the UI's tick
// every 25th time (50 ms of 2 ms cycles).
void ScriptRig::settle() {
  Threads& t = threads();
  if (!t.pumpThread) return;
  t.pumpThread->oneCycle();
  t.audio->runPeriodCallback();
  if (++t.settles % 25 == 0) {
    ui_core::QueueEntry tick;
    tick.setKind(ui_core::Message_Tick);
    m52600::ui::postMessage(tick);
  }
  m52600::ui::processMessages();
}

const std::vector<std::string>& hostileValues() {
  static const std::vector<std::string> s_values = {
      "nil",
      "0/0",
      "1/0",
      "-1/0",
      "2147483647",
      "-2147483648",
      "2147483648",
      "-2147483649",
      "4294967295",
      "4294967296",
      "2^53",
      "-2^53",
      "math.maxinteger",
      "math.mininteger",
      "3.4e38",
      "1e300",
      "-1",
      "-129",
      "-0.5",
      "0.5",
      "127.9",
      "128",
      "255",
      "256",
      "65536",
      "'12'",
      "'0x7fffffff'",
      "'1e999'",
      "'nan'",
      "'x'",
      "''",
      "string.rep('A', 300)",
      "'../../../x'",
      "{}",
      "true",
      "false",
      "print",
      "pkbdShell.BankProgramNumber()",
      "pkbdShell.SeqFileListItem()",
      "pkbdShell.SeqFileListItem().fileName",
      "pkbdShell.getTrackNumber(0)",
      "pkbdShell.uniqueIdGet()",
      "pkbdShell.getTimeSigText()",
      "io.stdout",
      "(function() local b = pkbdShell.BankProgramNumber(); getmetatable(b).__gc(b); return b end)()",
  };
  return s_values;
}

}  // namespace fuzz
