/*
 * Builds one instrument per process for script calls: the constructor makes a board folder, enters
 * it, loads the preset data and then creates the Lua state and the function lists. start() brings
 * up the audio thread and then the engine pump beside the caller's thread, and stop() takes them
 * down again. The threads are held in a static of this file rather than in the class. Two exit
 * handlers finish the work: one stops the threads, the other deletes the board folder.
 */
#include "fuzz/ScriptRig.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "apiCommands/LuaWrappers.h"
#include "apiCommands/ScriptHost.h"
#include "app/AppReady.h"
#include "app/BoardRoot.h"
#include "app/EnginePump.h"
#include "app/ProgramAudio.h"
#include "app/ProgramSeams.h"
#include "app/ServiceTables.h"
#include "app/Services.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "audio/AudioThread.h"
#include "hostboard/InstrumentRun.h"
#include "services/Power.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"

namespace fuzz {
namespace {

// The board folder goes when the process ends normally (a crash leaves it for a look).
std::string& boardFolder() {
  // Allocated and never deleted, so the exit handler can still read the path whatever the order in
  // which statics are destroyed.
  static std::string* s_folder = new std::string();
  return *s_folder;
}
void removeBoardFolder() {
  // An empty path means no folder was made. The make-board log lies beside the folder, not inside
  // it, so it has to be named separately.
  if (!boardFolder().empty()) std::system(("rm -rf " + shellQuote(boardFolder()) + " " + shellQuote(boardFolder() + ".make-board.log")).c_str());
}

std::string makeBoardFolder() {
  // A writable array, because mkdtemp replaces the six X characters in place.
  char folder[] = "/tmp/m52600-scriptXXXXXX";
  if (!mkdtemp(folder)) return "";
  // Recorded and registered before the board is made, so that a folder left half-built by a failed
  // makeBoard is removed as well.
  boardFolder() = folder;
  std::atexit(&removeBoardFolder);
  if (!hostboard::makeBoard(folder, M52600_SOURCE_DIR, M52600_BUILD_DIR, M52600_EMULATOR)) {
    std::fprintf(stderr, "script rig: tools/make-board failed (%s.make-board.log)\n", folder);
    return "";
  }
  return folder;
}

// The page and service seams main installs, then the preset data in start-up's order and the
// song lists the UI's start reads.
void loadAsStartUp() {
  app::installProgramSeams();
  services::ServicePeers peersAll = app::programServicePeers();
  // A reference into peersAll, so the replacements below are part of what installServicePeers
  // receives.
  services::PowerPeers& peers = peersAll.power;
  peers.sleepMs = [](int) {};
  peers.stopAudioThread = [] {};
  // Reports the stop as done although the thread still runs, to match the stopAudioThread above
  // that does nothing.
  peers.isAudioThreadStopped = [] { return true; };
  services::installServicePeers(peersAll);

  app::Services& services = app::services();
  services.device->loadDigitalAmpEqNames();
  services.device->exportGpios();
  services.device->initializePedal(1);
  services.device->initJoystickCalibration();
  app::PresetLoaders& presets = *services.presets;
  // Each kind of preset is initialised before its files are appended, and the extra files follow
  // the main ones.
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
  api::sequencer::initializeSeqFolder();
  api::sequencer::getSeqFileList();
  loadDemoSongList();
}

// The program's audio thread, with device names that name no device: its periods are paced on
// the clock and play nowhere.
audio::SAudioThreadOptions rigAudioOptions() {
  audio::SAudioThreadOptions options = app::programAudioThreadOptions();
  options.playback[0] = options.playback[1] = options.capture = "m52600-script-rig-none";
  return options;
}

// The audio thread and the engine pump's run.
struct Threads {
  // The audio thread runs a method of this object through a raw pointer, so the object may be
  // reset only after audioThread has been joined.
  std::unique_ptr<audio::CAudioThread> audio;
  std::thread audioThread, pumpThread;
};
Threads& threads() {
  // Never deleted: destroying a std::thread that is still joinable would terminate the process.
  static Threads* s_threads = new Threads();
  return *s_threads;
}

void stopAtExit() { ScriptRig::instance().stop(); }

}  // namespace

ScriptRig& ScriptRig::instance() {
  static ScriptRig* s_rig = new ScriptRig();
  return *s_rig;
}

ScriptRig::ScriptRig() {
  m_root = makeBoardFolder();
  // The steps run in this order and the first failure ends the constructor with m_L still null,
  // which start() checks.
  if (m_root.empty() || !app::setBoardRoot(m_root.c_str()) || !app::enterPresetFolder()) return;
  const char* path = getenv("PATH");
  setenv("PATH", (m_root + "/host/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  // The stick is plugged in before the polls below, so that they can find it.
  runShellCommand((shellQuote(m_root + "/host/bin/usb-plug")).c_str());
  loadAsStartUp();
  // The stick's first check is every 20th poll.
  for (int i = 0; i < 20; ++i) api::usbMedia::pollUsbMediaConnection();

  m_L = apiCommands::createLuaState();
  // Keyed by function index, so the lists come out in ascending order. A list position equals the
  // index only while there are no gaps: indexes 0, 1 and 3 would land at positions 0, 1 and 2.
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
    // Replaces a table row of the same index. Forms taking 2 and 4 arguments give 4; an entry
    // without forms gives 0.
    byIndex[entries[i].index] = {entries[i].luaName, argc};
  }
  for (const auto& entry : byIndex) {
    m_functions.push_back(entry.second.first);
    m_argc.push_back(entry.second.second);
  }
}

// The audio thread first (it builds the tone generator the hub starts from), then the pump,
// as start-up starts them.
void ScriptRig::start() {
  Threads& t = threads();
  // A second call while running does nothing, since pumpThread stays joinable until stop() joins
  // it.
  if (!m_L || t.pumpThread.joinable()) return;
  app::resetStartupFlags();
  t.audio = std::make_unique<audio::CAudioThread>(rigAudioOptions());
  t.audioThread = std::thread([a = t.audio.get()] { a->audioThreadMain(); });
  while (!t.audio->isAudioThreadReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  setApplicationReady();
  t.pumpThread = std::thread(&runEnginePump);
  while (!app::isEnginePumpRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // After the kernel's own teardown at exit, so that it runs first: the threads stop before
  // the kernel and the statics go.
  static const bool s_stopsAtExit = std::atexit(&stopAtExit) == 0;
  (void)s_stopsAtExit;
}

void ScriptRig::stop() {
  Threads& t = threads();
  // Covers a rig that never started and a repeated stop, so the exit handler may follow an
  // explicit stop().
  if (!t.pumpThread.joinable()) return;
  // The reverse of start(): the pump ends while the audio thread still runs, and the audio object
  // goes last.
  requestEnginePumpStop();
  t.pumpThread.join();
  t.audio->stopAudioThread();
  t.audioThread.join();
  t.audio.reset();
}

const std::vector<std::string>& hostileValues() {
  // The inner quotes matter: '12' reaches the function as a text, -1 as a number. The last entry
  // calls __gc by hand on a box it still holds, so the function receives one already finalised.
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
