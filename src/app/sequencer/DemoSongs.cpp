#include "app/sequencer/DemoSongs.h"

#include <atomic>
#include <cstdio>
#include <fstream>

#include "Utility/PathRule.h"
#include "app/BoardRoot.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/SongSequencer.h"

namespace {

struct SDemoSongs {
  std::vector<DemoSong> list;
  int index = 0;
  bool startRequest = false;
  bool loaded = false;
};
SDemoSongs& demo() {
  static SDemoSongs s_t;
  return s_t;
}
// Read by the hub's threads.
std::atomic<bool> g_bDemoMode{false};

// One trailing line feed, then one trailing carriage return.
void trimField(std::string& rs) {
  if (!rs.empty() && rs.back() == '\n') rs.pop_back();
  if (!rs.empty() && rs.back() == '\r') rs.pop_back();
}

// A song's path from the list: a relative one from the preset folder, where the demo songs
// lie; one leading elsewhere is refused with a line in the area's words.
bool resolveDemoSongPath(const std::string& rksPath, const char* pszArea, std::string& rsHost) {
  const PathScope tScope{app::boardRoot(), kBoardDataFolder, {kBoardDataFolder}, pszArea};
  ResolvedPath tResolved;
  if (!resolveInScope(rksPath.c_str(), tScope, tResolved)) return false;
  rsHost = tResolved.host;
  return true;
}

}  // namespace

void loadDemoSongList() {
  demo().index = 0;
  readDemoSongList();
}

void readDemoSongList() {
  SDemoSongs& rt = demo();
  rt.list.clear();
  rt.loaded = false;
  std::ifstream oIn(app::boardPath(kDemoSongListFile));
  if (!oIn) return;
  std::string sLine;
  int nLine = 0;
  while (std::getline(oIn, sLine)) {
    ++nLine;
    const size_t uColon = sLine.find(':');
    if (uColon == std::string::npos) {
      std::printf("[Demo] %s line %d: no path, passed over\n", kDemoSongListFile, nLine);
      continue;
    }
    DemoSong t;
    t.name = sLine.substr(0, uColon);
    const size_t uNext = sLine.find(':', uColon + 1);
    t.path = sLine.substr(uColon + 1, uNext == std::string::npos ? std::string::npos : uNext - uColon - 1);
    trimField(t.name);
    trimField(t.path);
    if (t.path.empty()) {
      std::printf("[Demo] %s line %d: no path, passed over\n", kDemoSongListFile, nLine);
      continue;
    }
    // A song that cannot be opened, or that lies outside the preset folder, offers no list.
    const std::string sArea = "[Demo] " + std::string(kDemoSongListFile) + " line " + std::to_string(nLine) + ":";
    std::string sHost;
    if (!resolveDemoSongPath(t.path, sArea.c_str(), sHost)) {
      rt.list.clear();
      return;
    }
    if (!std::ifstream(sHost)) {
      std::printf("[Demo] %s: cannot open %s\n", kDemoSongListFile, t.path.c_str());
      rt.list.clear();
      return;
    }
    rt.list.push_back(t);
  }
  rt.loaded = !rt.list.empty();
}

bool isDemoSongListLoaded() { return demo().loaded; }
int getDemoSongCount() { return int(demo().list.size()); }
int getDemoSongIndex() { return demo().index; }
std::string getDemoSongName() {
  const SDemoSongs& rt = demo();
  return rt.index >= 0 && size_t(rt.index) < rt.list.size() ? rt.list[size_t(rt.index)].name : std::string();
}
const std::vector<DemoSong>& demoSongList() { return demo().list; }

void requestDemoSong(int n) {
  SDemoSongs& rt = demo();
  if (n < 0 || n >= int(rt.list.size())) return;
  rt.index = n;
  rt.startRequest = true;
}

int startRequestedDemoSong() {
  SDemoSongs& rt = demo();
  if (!rt.startRequest) return 1;
  rt.startRequest = false;
  app::sequencer::SongSequencer& roSeq = app::sequencer::songSequencer();
  // Resolved again: a link may have changed since the list was read.
  std::string sHost;
  const int n = resolveDemoSongPath(rt.list[size_t(rt.index)].path, "[Demo] start:", sHost) ? roSeq.loadSmf(sHost.c_str()) : -2;
  api::midi::sequencerTrackAllSoundOff();
  api::midi::sequencerTrackControllerReset();
  roSeq.locate(0);
  return n;
}

void enterDemoMode() { g_bDemoMode.store(true, std::memory_order_relaxed); }
void leaveDemoMode() { g_bDemoMode.store(false, std::memory_order_relaxed); }
bool isDemoMode() { return g_bDemoMode.load(std::memory_order_relaxed); }
