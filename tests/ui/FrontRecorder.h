/*
 * Replaces entries in the table of front calls with lambdas that either write a line to the UI
 * call log or return a value the test has set. Constructing the recorder copies the installed
 * table, overwrites entries in the copy and installs it; destroying the recorder resets the table,
 * so it has to outlive the code under test. Most settable answers sit in one static struct, while
 * the two power answers are atomics that can also be installed without a recorder. A test
 * constructs the recorder first, then sets answers, then drives the code and reads the log.
 */
#pragma once
// Recording front calls for the services the front controller and the part helpers call: each
// call is logged in the UI call log ("power reset", "metronome high") beside the logging
// pages' lines, so one list shows the order of the controller's own work and its forwarding.
// The answers the services give are fields.
#include <atomic>

#include "app/synth/Scales.h"
#include "ui/FrontCalls.h"
#include "support/app/FrontStandIns.h"
#include "support/app/LoggingPage.h"

namespace test {

// The adapter and the indication level the power table answers (any thread).
inline std::atomic<bool> g_powerDcJack{false};
inline std::atomic<int> g_powerLevel{m52600::ui::BatteryIndication_None};
// These are two independent relaxed stores, so a reader on another thread may briefly see the new
// adapter state with the old level.
inline void setPowerStandInState(bool dcJackConnected, int indicationLevel) {
  g_powerDcJack.store(dcJackConnected, std::memory_order_relaxed);
  g_powerLevel.store(indicationLevel, std::memory_order_relaxed);
}
// Only the adapter and the level answer what was set; the other entries stay as installed.
inline void installSettablePower() {
  // The lambdas read the atomics at each call, so a later setPowerStandInState takes effect
  // without installing again.
  editFrontCalls([](m52600::ui::FrontCalls& calls) {
    calls.power.isDcJackConnected = [] { return g_powerDcJack.load(std::memory_order_relaxed); };
    calls.power.getBatteryIndicationLevel = [] { return g_powerLevel.load(std::memory_order_relaxed); };
  });
}

// songMax starts at -1, not 0, so a test that needs a range of songs has to set it.
struct FrontAnswers {
  bool metronomeOn = false, clickLow = false, clickHi = false;
  int transport = 0, synchro = 0, songPlay = 0;
  bool loopOn = false, songOnUsb = false, usbChanged = false;
  int usbState = 0;
  int eqCount = 0;
  bool userSong = false, songReady = false;
  int songMax = -1, loopMax = 0, songNumber = 0, musicStyle = 0, effectVariation = 0;
};

class FrontRecorder {
 public:
  // The answers are static and outlive a recorder, so they are cleared here; otherwise one test's
  // settings would reach the next.
  FrontRecorder() {
    s_answers = FrontAnswers();
    using namespace m52600::ui;
    // Working on a copy keeps the installed entry for whatever is not assigned below, and the live
    // table stays unchanged until installFrontCalls at the end.
    FrontCalls calls = frontCalls();
    MetronomeCalls& metronome = calls.metronome;
    metronome.initialize = [] { logUiCall("metronome init"); };
    metronome.isMetronomeOn = [] { return s_answers.metronomeOn; };
    // Besides logging, this updates the answer, so isMetronomeOn agrees with the last call; any
    // non-zero value counts as on.
    metronome.setMetronomeOffOn = [](int on) {
      s_answers.metronomeOn = on != 0;
      logUiCall("metronome %s", on ? "on" : "off");
    };
    metronome.selectedClickLow = [] { return s_answers.clickLow; };
    metronome.selectedClickHi = [] { return s_answers.clickHi; };
    metronome.lowTrigger = [] { logUiCall("metronome low"); };
    metronome.highTrigger = [] { logUiCall("metronome high"); };
    metronome.setLevel = [](int level) { logUiCall("metronome level %d", level); };
    metronome.getTimeSigText = []() -> const char* { return "3/4"; };
    // %+d keeps the sign in the log: a delta of 1 reads "metronome meter +1".
    metronome.advanceTimeSigIndex = [](int delta) { logUiCall("metronome meter %+d", delta); };
    metronome.restart = [] { logUiCall("metronome restart"); };

    SongSequencerCalls& songs = calls.songs;
    songs.initializeSeqFolder = [] { logUiCall("songs folder"); };
    songs.getSeqFileList = [] { logUiCall("songs list"); };
    songs.loadDemoSongList = [] { logUiCall("demo songs"); };
    songs.isPlaying = [] { return false; };
    songs.goToTop = [] { logUiCall("songs top"); };

    PowerCalls& supply = calls.power;
    supply.autoPowerOffTick = [] { logUiCall("power tick"); };
    supply.batteryTick = [] { logUiCall("battery tick"); };
    supply.resetAutoPowerOffCounter = [] { logUiCall("power reset"); };
    supply.initBatteryLevelBuffer = [] { logUiCall("battery buffer"); };
    supply.requestDcJackData = [] { logUiCall("ask dc jack"); };
    supply.requestBatteryData = [] { logUiCall("ask battery"); };
    supply.isDcJackConnected = [] { return g_powerDcJack.load(std::memory_order_relaxed); };
    supply.getBatteryIndicationLevel = [] { return g_powerLevel.load(std::memory_order_relaxed); };
    // A power state set before the recorder is built is lost here, so call setPowerStandInState
    // after construction.
    setPowerStandInState(false, BatteryIndication_None);

    calls.setList.setListPanelKey = [](int id, int state) { logUiCall("set list %d,%d", id, state); };
    calls.usbMedia.pollUsbMediaConnection = [] { return s_answers.usbChanged; };
    calls.usbMedia.getUsbMediaState = [] { return s_answers.usbState; };

    SpeakerEqCalls& eq = calls.speakerEq;
    eq.numberOfEq = [] { return s_answers.eqCount; };
    // The names do not follow eqCount: with eqCount 6, numbers 4 and 5 read "?".
    eq.eqName = [](int n) -> const char* {
      static const char* const kNames[] = {"Flat", "Bright", "Warm", "Deep"};
      return n >= 0 && n < 4 ? kNames[n] : "?";
    };
    eq.setEq = [](int n) { logUiCall("eq %d", n); };

    PageFunctions& pages = calls.pages;
    pages.songTransportState = [] { return s_answers.transport; };
    pages.synchroState = [] { return s_answers.synchro; };
    pages.songPlayState = [] { return s_answers.songPlay; };
    pages.isSongLoopOn = [] { return s_answers.loopOn; };
    pages.isCurrentSongOnUsbMedia = [] { return s_answers.songOnUsb; };
    pages.stopSongPlayback = [] { logUiCall("song stop"); };
    pages.forgetCurrentSong = [] { logUiCall("song forget"); };
    pages.refreshSongState = [] { logUiCall("song refresh"); };
    pages.showStyleTransportMarks = [] { logUiCall("style marks"); };
    pages.showSongTransportMarks = [] { logUiCall("song marks"); };
    pages.showStyleFields = [] { logUiCall("style fields"); };
    pages.showSongFields = [] { logUiCall("song fields"); };
    pages.isUserSongSelected = [] { return s_answers.userSong; };
    pages.isCurrentSongReadyMidi = [] { return s_answers.songReady; };
    pages.selectSongByNumber = [](int n) { logUiCall("song %d", n); };
    pages.songNumberInCategory = [] { return s_answers.songNumber; };
    pages.categorySongMax = [] { return s_answers.songMax; };
    pages.setLoopLengthValue = [](int n) { logUiCall("loop length %d", n); };
    // With the loop off nothing is logged and the caller gets false, so a test can tell a refused
    // step from an accepted one.
    pages.stepLoopLength = [](int delta) {
      if (s_answers.loopOn) logUiCall("loop length %+d", delta);
      return s_answers.loopOn;
    };
    pages.maxLoopLength = [] { return s_answers.loopMax; };
    pages.showLoopLength = [](const char* text) {
      if (s_answers.loopOn) logUiCall("loop length shows '%s'", text);
      return s_answers.loopOn;
    };
    pages.selectMusicStyleFromPanel = [](int n) { logUiCall("music style %d", n); };
    pages.currentMusicStyleIndex = [] { return s_answers.musicStyle; };
    pages.setCurrentEffectVariation = [](int n) { logUiCall("effect variation %d", n); };
    pages.currentEffectVariation = [] { return s_answers.effectVariation; };

    BeatClockCalls& clock = calls.beatClock;
    clock.restart = [] { logUiCall("beat clock restart"); };
    clock.snapToBeat = [] { logUiCall("beat clock snap"); };
    clock.syncToArrangerBeat = [] { logUiCall("beat clock sync"); };
    installFrontCalls(calls);
  }
  // Only the table is reset; the answers and the power atomics keep their values.
  ~FrontRecorder() { resetFrontCalls(); }
  FrontAnswers& answers() { return s_answers; }

 private:
  // Static so that lambdas without captures can reach it, which also means that all recorders
  // share one set of answers.
  static inline FrontAnswers s_answers;
};

}  // namespace test
