// Many threads through the hub at once, with the engine pump and the arranger running: the
// keys, MIDI in, the user interface and the script route and call part functions while the
// audio thread renders. At the end every note list is empty and every note the tone
// generator started has been stopped.
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <random>
#include <thread>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/EnginePump.h"
#include "app/hub/Ensemble.h"
#include "stylefix/DemoStyles.h"
#include "tests/app/midi/HubKit.h"
#include "tests/app/midi/PumpKit.h"

namespace {

using namespace api::midi;

// Note-ons and note-offs race with changes of transpose, octave, mute and split point, so a note
// must be stopped at the channel and pitch it started with, whatever the settings are by then.
TEST(HubStress, KeysMidiInUiAndScriptWhileThePumpRuns) {
  pumpkit::EnterFolderWithOpenPorts("m52600-hubstress");
  pumpkit::FakeClock oClock;
  // The rig takes the clock's address, so the clock is declared first and outlives it.
  hubkit::Rig r(true, &oClock);
  app::hub::hubState().rt[RtUpper2].ensemblePart = 1;
  app::hub::ensembleInitialize();
  app::hub::ensembleSetDynamics(0);
  app::EnginePump oPump(&pumpkit::StartWithPop);
  ASSERT_TRUE(oPump.enter());
  std::atomic<bool> bStop{false};
  std::atomic<int> nPumpCycles{0};

  // The tone generator's executed notes, balanced per channel and key (render thread only).
  std::map<int, int> oSounding;
  // Adds one for a note-on and takes one off for a note-off, under channel * 128 + key. The map
  // has no lock: the audio thread alone calls this while it runs, and the main thread calls it
  // again after the join.
  const auto Tally = [&] {
    r.tg.render();
    for (const tgkit::FxCall& c : r.tg.fx.calls) {
      if (c.what == "noteOn") ++oSounding[c.a * 128 + c.b];
      else if (c.what == "noteOff") --oSounding[c.a * 128 + c.b];
    }
    r.tg.fx.calls.clear();
  };
  std::thread oAudio([&] {
    while (!bStop) Tally();
  });
  std::thread oPumpThread([&] {
    const uint8_t abySelect[3] = {0xC5, 0x00, 0x00}, abyStart[3] = {0xB5, 0x52, 0x7F};
    // The selection is queued before the first cycle and the start ten cycles later, so the pump
    // has had turns to take up the selection.
    midiInDataCallback(MIM_DATA, abySelect);
    for (int i = 0; !bStop; ++i) {
      if (i == 10) midiInDataCallback(MIM_DATA, abyStart);
      oClock.sleepMs(2);
      oPump.cycle();
      ++nPumpCycles;
      sched_yield();
    }
  });
  std::thread oKeys([&] {
    // A fixed seed gives the same keys and velocities in each run; just the interleaving of the
    // threads varies.
    std::mt19937 oRandom(1);
    bool abHeld[128] = {};
    for (int i = 0; i < 4000; ++i) {
      const int nKey = 36 + int(oRandom() % 49);
      // Toggles a key between 36 and 84. The velocity is 1 to 127, since a note-on with velocity 0
      // would count as a release in MIDI.
      r.key(abHeld[nKey] ? 0x80 : 0x90, uint8_t(nKey), abHeld[nKey] ? 64 : uint8_t(1 + oRandom() % 127));
      abHeld[nKey] = !abHeld[nKey];
      if (i % 97 == 0) r.key(0xB0, 1, uint8_t(i % 128));
    }
    // Releases what the random walk left down; a key still held would fail the empty-list checks.
    for (int nKey = 0; nKey < 128; ++nKey)
      if (abHeld[nKey]) r.key(0x80, uint8_t(nKey), 64);
  });
  std::thread oMidiIn([&] {
    for (int i = 0; i < 3000; ++i) {
      r.route(Source_Midi, {0x96, uint8_t(40 + i % 40), 100});
      r.route(Source_Midi, {0x86, uint8_t(40 + i % 40), 64});
      if (i % 50 == 0) r.route(Source_Midi, {0xB6, 7, uint8_t(i % 128)});
    }
  });
  std::thread oUi([&] {
    for (int i = 0; i < 400; ++i) {
      // Moves between -2 and 2 while keys are held, so many releases come under another transpose
      // than their note-on.
      setTranspose(i % 5 - 2);
      setTrackMute(i % 4 == 0 ? Upper1 : Bass, i % 2);
      setTrackOctave(Lower, i % 3 - 1);
      app::hub::ensembleChordChange({uint8_t(i % 12), 12, uint8_t(i % 21), 0});
      setEnsembleSw(i % 3 != 0);
      app::hub::ensembleSetType(i % 17);
      if (i % 7 == 0) rtPartAllSoundOff();
      if (i % 11 == 0) rtNoteListForVarixAllNoteOff();
      if (i % 13 == 0) setSplitPoint(50 + i % 20);
      sched_yield();
    }
    setTrackMute(Upper1, 0);
    setTrackMute(Bass, 0);
  });
  std::thread oScript([&] {
    for (int i = 0; i < 2000; ++i) {
      // Takes four neighbouring source values in turn; a note's on and off share one source, so
      // both take the same route.
      const int nSource = Source_MidiApiGenerated_toSeqTgMidiOut + i % 4;
      r.generated(nSource, {0x94, uint8_t(i % 128), 90});
      r.generated(nSource, {0x84, uint8_t(i % 128), 64});
      if (i % 100 == 0) {
        sendStyleChangeToMidiOut(i % 10);
        setTrackVolume(Acc1, i % 128);
        sequencerTrackControllerReset();
      }
    }
  });
  // The players end first, while the pump and the audio thread still run to carry out what they
  // sent.
  oKeys.join();
  oMidiIn.join();
  oUi.join();
  oScript.join();
  // Let the arranger run on a little, then end the style and let it stop.
  while (nPumpCycles < 500) sched_yield();
  setEnsembleSw(0);
  const uint8_t abyPress[3] = {0xB5, 0x52, uint8_t(64 + stylefix::elemEnding1)};
  const uint8_t abyRelease[3] = {0xB5, 0x52, uint8_t(stylefix::elemEnding1)};
  midiInDataCallback(MIM_DATA, abyPress);
  midiInDataCallback(MIM_DATA, abyRelease);
  // Each cycle asks the clock for 2 ms, so 6000 cycles give the ending 12 seconds of the test's
  // clock, however fast the machine is.
  const int nEnd = nPumpCycles + 6000;
  while (nPumpCycles < nEnd) sched_yield();
  bStop = true;
  // The pump stops before the audio thread, and the extra Tally then renders what was queued after
  // the last render. Counting earlier could miss note-offs.
  oPumpThread.join();
  oAudio.join();
  Tally();
  oPump.exit();

  const app::hub::SHubState& rt = app::hub::hubState();
  for (const app::hub::SRtPart& ro : rt.rt) EXPECT_EQ(ro.notes.count(), 0);
  for (const app::hub::SStylePart& ro : rt.style) EXPECT_EQ(ro.notes.count(), 0);
  for (const app::hub::SMidiTrack& ro : rt.track) EXPECT_EQ(ro.notes.count(), 0);
  EXPECT_EQ(app::hub::ensembleSoundingCount(), 0);
  // Above zero a note hangs; below zero it was stopped more often than started.
  for (const auto& rk : oSounding) EXPECT_EQ(rk.second, 0) << "channel " << rk.first / 128 << " key " << rk.first % 128;
  // A full event queue could lose a note-off, so the balance is backed by a check that nothing was
  // dropped.
  EXPECT_EQ(r.tg.tg->droppedEvents(), 0u);
}

}  // namespace
