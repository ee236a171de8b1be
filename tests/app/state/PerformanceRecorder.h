#pragma once
// Header-only, for the application-state, arranger and tempo tests: records what reaches the
// arranger's input (the command bytes), the synth, the song sequencer's tempo entries, the
// display and the user interface, as "name args" lines; settings and page state are set by
// the test. Installed while it lives.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/arranger/ChordVariationCommands.h"
#include "app/state/PerformanceCalls.h"
#include "support/app/SeamStandIns.h"
#include "app/ProgramSeams.h"

namespace perfkit {

class Recorder {
 public:
  Recorder() {
    s_po = this;
    test::installArrangerByteRecorder(&Byte);
    app::CorePeers t = app::corePeers();  // every entry of the four groups below is set
    t.synthApi.setSoundToTrack = [](int a, int b, int c) { s_po->add("synthSound %d %d %d", a, b, c); };
    t.synthApi.setEffectVariation = [](int a, int b) { s_po->add("effectVariation %d %d", a, b); };
    t.synthApi.setTempo = [](int a) { s_po->add("synthTempo %d", a); };
    t.sequencerTempo.setSeqtempo = [](int a) { s_po->add("seqTempo %d", a); };
    t.sequencerTempo.requestRecTempo = [](int a) { s_po->add("recTempo %d", a); };
    t.sequencerTempo.useManualTempo = [](int a) { s_po->add("manualTempo %d", a); };
    t.sequencerTempo.isPlayingOrRecording = []() { return s_po->seqPlaying; };
    t.tempoDisplay.tempo = [](int a) { s_po->add("lcdTempo %d", a); };
    t.tempoDisplay.tempoDataString = [](const char* psz, int d) { s_po->add("lcdText %s %d", psz, d); };
    t.tempoDisplay.tempoLock = [](bool b) { s_po->add("lcdLock %d", int(b)); };
    t.ui.postMessage = [](int k, int p, int v) { s_po->add("ui %d %d %d", k, p, v); };
    t.ui.isDemoMode = []() { return s_po->demo; };
    t.ui.userSetting = [](int n) { return n >= 0 && n < 64 ? s_po->settings[n] : 0; };
    t.ui.currentMode = []() { return s_po->mode; };
    t.ui.currentPage = []() { return s_po->page; };
    t.ui.isStyleRunning = []() { return s_po->styleRunning; };
    t.ui.isSongRunning = []() { return s_po->songRunning; };
    t.ui.isAudioFileBusy = []() { return false; };
    t.ui.requestSongTransport = [](int s) { s_po->add("transport %d", s); };
    t.ui.currentMusicStyleIndex = []() { return s_po->musicStyle; };
    t.ui.applySpeakerEq = [](int e) { s_po->add("speakerEq %d", e); };
    app::installCorePeers(t);
  }
  ~Recorder() {
    test::installArrangerByteRecorder(nullptr);
    test::installPerformanceStandIns();
    s_po = nullptr;
  }

  // The arranger's bytes since the last call, in hex ("B5 52 7A").
  std::string arranger() {
    std::lock_guard<std::mutex> o(m_oMutex);
    std::string s;
    for (unsigned char by : m_vBytes) {
      char sz[4];
      std::snprintf(sz, sizeof sz, "%02X", by);
      s += (s.empty() ? "" : " ") + std::string(sz);
    }
    m_vBytes.clear();
    return s;
  }
  std::vector<unsigned char> arrangerBytes() {
    std::lock_guard<std::mutex> o(m_oMutex);
    std::vector<unsigned char> v;
    v.swap(m_vBytes);
    return v;
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> o(m_oMutex);
    std::vector<std::string> v;
    v.swap(m_vLines);
    return v;
  }

  // One byte into the arranger's input, as the engine pump would write it (hold the command
  // lock around a message).
  static void put(unsigned char by) { Byte(by); }

  int settings[64] = {};
  bool demo = false, styleRunning = false, songRunning = false, seqPlaying = false;
  int mode = 0, page = 0, musicStyle = 0;

 private:
  static void Byte(unsigned char by) {
    std::lock_guard<std::mutex> o(s_po->m_oMutex);
    s_po->m_vBytes.push_back(by);
  }
  void add(const char* pszFormat, ...) {
    char sz[96];
    va_list t;
    va_start(t, pszFormat);
    std::vsnprintf(sz, sizeof sz, pszFormat, t);
    va_end(t);
    std::lock_guard<std::mutex> o(m_oMutex);
    m_vLines.push_back(sz);
  }

  static inline Recorder* s_po = nullptr;
  std::mutex m_oMutex;
  std::vector<unsigned char> m_vBytes;
  std::vector<std::string> m_vLines;
};

}  // namespace perfkit
