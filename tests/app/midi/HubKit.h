// Helpers of the MIDI hub's tests: the hub over a real tone generator (its executed messages
// read back from the recording effects), MIDI out into a host FIFO device, the engine's
// "MIDIToVarix" port, and recording stand-ins for the recorder and the hub's peers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "app/AppReady.h"
#include "app/BoardRoot.h"
#include "app/Services.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiApi.h"
#include "app/midi/RawMidi.h"
#include "tests/app/midi/MidiKit.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "support/app/ProgramKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace hubkit {

using midikit::hex;

// Records "name args" lines of everything the hub asks of its peers and of the recorder.
class Recorder final : public app::hub::HubPeers, public app::SongSequencer, public app::PanelLink {
 public:
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> o(m_oMutex);
    std::vector<std::string> v;
    v.swap(m_vLines);
    return v;
  }
  std::vector<std::string> takeStartingWith(const std::string& rksPrefix) {
    std::vector<std::string> v;
    for (const std::string& s : take())
      if (s.compare(0, rksPrefix.size(), rksPrefix) == 0) v.push_back(s);
    return v;
  }
  void add(const std::string& s) {
    std::lock_guard<std::mutex> o(m_oMutex);
    m_vLines.push_back(s);
  }

  std::atomic<int> touch{0}, localControl{1}, scale{0}, bootMode{0};
  std::atomic<bool> splitHeld{false}, demo{false}, performancePage{true};
  std::atomic<int> taken{1};  // what the selections answer

  bool isDemoMode() override { return demo; }
  bool isSwitchDown(int n) override { return n == 22 && splitHeld; }
  bool isPerformancePage() override { return performancePage; }
  void postUiMessage(int k, int p) override { add("ui " + std::to_string(k) + " " + std::to_string(p)); }
  int changeStyleFromMidi(int n) override { return add1("style", n), taken; }
  int selectMusicStyleFromMidi(int n) override { return add1("musicStyle", n), taken; }
  void selectNextKeyboardSet(int n) override { add1("keyboardSet", n); }
  int keyboardSetCount() override { return 40; }
  int musicStyleCount() override { return 64; }
  void setTrackSoundNumFromProgramChange(int part, int msb, int lsb, int program) override {
    add("synthSound " + std::to_string(part) + " " + std::to_string(msb) + " " + std::to_string(lsb) + " " +
        std::to_string(program));
  }
  void setPartSoundUnlessMusicStyle(int t, int s) override { add("partSound " + std::to_string(t) + " " + std::to_string(s)); }
  void storePartSound(int t, int s) override { add("storePartSound " + std::to_string(t) + " " + std::to_string(s)); }
  void setTempoFromSequencer(int t) override { add1("tempo", t); }
  void energizerSetSw(bool b) override { add1("energizerSw", b); }
  void energizerSetGain(int v) override { add1("energizerGain", v); }
  void energizerSetMix(int v) override { add1("energizerMix", v); }
  void refreshEffectVariationDisplay() override { add("refreshEffectVariationDisplay"); }
  int userSetting(int n) override { return n == 4 ? touch.load() : n == 15 ? localControl.load() : n == 6 ? scale.load() : 0; }
  void keyScannerSend(const uint8_t* pkby, int n) override { add("keyScanner " + hex(pkby, n)); }
  void setQuarterToneScaleOnParts() override { add("quarterTone"); }

  // The recorder (the song sequencer's MIDI in).
  void initSongSequencer() override {}
  void songSequencerTick(uint32_t) override {}
  int getSequencerMidiOutCount() override { return 0; }
  int getSequencerMidiOutByte() override { return -1; }
  void closeSongSequencer() override {}
  void songSequencerMidiIn(uint8_t s, uint8_t a, uint8_t b) override {
    const uint8_t aby[3] = {s, a, b};
    add("rec " + hex(aby, 3));
  }
  void startPanelLink() override {}
  bool isPanelReady() override { return true; }
  int getBootMode() override { return bootMode; }

 private:
  void add1(const char* psz, int n) { add(std::string(psz) + " " + std::to_string(n)); }
  std::mutex m_oMutex;
  std::vector<std::string> m_vLines;
};

// The hub wired to a tone generator, a FIFO MIDI out, an engine input port and the recorder.
// One per process (the raw MIDI devices open once).
class Rig {
 public:
  explicit Rig(bool bReady = true, app::Clock* poClock = nullptr) : m_oFolder(Folder()), m_tPrevious(app::services()) {
    app::setBoardRoot(m_oFolder.root().c_str());
    m_oFolder.drain("0-0");  // what an earlier case of this process left
    app::Services t{};
    t.sequencer = &rec;
    t.panel = &rec;
    t.clock = poClock;
    test::installServicesOverProgram(t);
    test::replaceCorePeers(&app::CorePeers::hub, &rec);
    registerMidiInputPort(&engine);
    app::resetStartupFlags();
    if (bReady) setApplicationReady();
    api::midi::init();
    tg.fx.calls.clear();
  }
  ~Rig() {
    unregisterMidiInputPort(&engine);
    test::replaceCorePeers(&app::CorePeers::hub, &app::programHubPeers());
    test::installServicesOverProgram(m_tPrevious);
    app::resetStartupFlags();
  }

  void key(uint8_t s, uint8_t d1, uint8_t d2) { route(api::midi::Source_Keyboard, {s, d1, d2}); }
  void route(int source, std::vector<uint8_t> v) {
    api::midi::routeKeyboardMidiInput(source, v.data(), int(v.size()));
  }
  void generated(int source, std::vector<uint8_t> v) { api::midi::routeGeneratedMidi(source, v.data(), int(v.size())); }

  // What the tone generator executed: "on 0 3C 64", "off 1 3C", "cc 0 07 64", "bend 0 2000",
  // "pressure 0 40" with the channel in decimal.
  std::vector<std::string> toneGenerator() {
    for (int i = 0; i < 4; ++i) tg.render();
    std::vector<std::string> v;
    char sz[48];
    for (const tgkit::FxCall& c : tg.fx.calls) {
      if (c.what == "noteOn") std::snprintf(sz, sizeof sz, "on %d %02X %02X", c.a, c.b, c.c);
      else if (c.what == "noteOff") std::snprintf(sz, sizeof sz, "off %d %02X", c.a, c.b);
      else if (c.what == "controlChange") std::snprintf(sz, sizeof sz, "cc %d %02X %02X", c.a, c.b, c.c);
      else if (c.what == "pitchBend") std::snprintf(sz, sizeof sz, "bend %d %04X", c.a, c.b);
      else if (c.what == "channelPressure") std::snprintf(sz, sizeof sz, "pressure %d %02X", c.a, c.b);
      else if (c.what == "allSoundOff") std::snprintf(sz, sizeof sz, "allSoundOff %d", c.a);
      else if (c.what == "resetAllControllers") std::snprintf(sz, sizeof sz, "reset %d", c.a);
      else continue;
      v.push_back(sz);
    }
    tg.fx.calls.clear();
    return v;
  }
  std::string midiOut() { return hex(m_oFolder.drain("0-0")); }
  std::string engineInput() {
    uint8_t aby[256];
    const int n = engine.Read(aby, sizeof aby);
    return hex(aby, n > 0 ? n : 0);
  }

  tgkit::Generator tg;
  Recorder rec;
  CWin32MIDIRXDriver engine;

 private:
  // The process's one MIDI out device, opened by the first rig and kept for the rest. It goes
  // with the statics, or at the quick exit of a case run in a process of its own.
  static midikit::HostMidiFolder& Folder() {
    static midikit::HostMidiFolder s_oFolder;
    static const bool s_bOpened = [] {
      std::at_quick_exit([] { s_oFolder.remove(); });
      s_oFolder.add("0-0", "Host MIDI", false, true);
      app::setBoardRoot(s_oFolder.root().c_str());
      app::midi::rawMidi().setListingStream(nullptr);
      app::midi::rawMidi().enumerateMidiDevices();
      app::midi::rawMidi().openMidiOutput(0);
      return true;
    }();
    (void)s_bOpened;
    return s_oFolder;
  }

  midikit::HostMidiFolder& m_oFolder;
  app::Services m_tPrevious;
};

}  // namespace hubkit
