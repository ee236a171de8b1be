// The MIDI hub's routing paths with every destination real: a tone generator's input ring, a
// FIFO MIDI out device, the engine's "MIDIToVarix" port and a recorder that only counts.
// Rings and FIFO are emptied while the clock is stopped. "allocs" must stay 0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "app/BoardRoot.h"
#include "app/Services.h"
#include "app/Startup.h"
#include "app/hub/MidiApi.h"
#include "app/midi/RawMidi.h"
#include "support/AllocCounter.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "support/app/ProgramKit.h"

namespace {

class CCountingRecorder final : public app::SongSequencer {
 public:
  void initSongSequencer() override {}
  void songSequencerTick(uint32_t) override {}
  int getSequencerMidiOutCount() override { return 0; }
  int getSequencerMidiOutByte() override { return -1; }
  void closeSongSequencer() override {}
  void songSequencerMidiIn(uint8_t, uint8_t, uint8_t) override { ++m_uMessages; }
  unsigned m_uMessages = 0;
};

struct SHubRig {
  SHubRig() {
    char sz[] = "/tmp/m52600-hubbenchXXXXXX";
    if (!mkdtemp(sz)) std::abort();
    m_sRoot = sz;
    // The engine port's configuration file lands in the working folder: keep it here.
    if (chdir(sz) != 0) std::abort();
    const std::string sDir = m_sRoot + "/dev/snd/hostmidi/0-0";
    for (const std::string& s : {m_sRoot + "/dev", m_sRoot + "/dev/snd", m_sRoot + "/dev/snd/hostmidi", sDir})
      mkdir(s.c_str(), 0755);
    if (FILE* p = std::fopen((sDir + "/name").c_str(), "w")) {
      std::fputs("Host MIDI\n", p);
      std::fclose(p);
    }
    mkfifo((sDir + "/out").c_str(), 0644);
    app::setBoardRoot(m_sRoot.c_str());
    app::midi::rawMidi().setListingStream(nullptr);
    app::midi::rawMidi().enumerateMidiDevices();
    app::midi::rawMidi().openMidiOutput(0);
    m_nOut = open((sDir + "/out").c_str(), O_RDONLY | O_NONBLOCK);
    app::Services t{};
    t.sequencer = &m_oRecorder;
    test::installServicesOverProgram(t);
    m_poEngine = std::make_unique<CWin32MIDIRXDriver>();
    registerMidiInputPort(m_poEngine.get());
    setApplicationReady();
    api::midi::init();
  }
  // Empties the ring, the FIFO and the engine port.
  void drain() {
    m_oTg.render();
    m_oTg.fx.calls.clear();
    m_oTg.voices.calls.clear();
    uint8_t aby[4096];
    while (read(m_nOut, aby, sizeof aby) > 0) {
    }
    while (m_poEngine->Read(aby, sizeof aby) > 0) {
    }
  }
  std::string m_sRoot;
  tgkit::Generator m_oTg;
  CCountingRecorder m_oRecorder;
  std::unique_ptr<CWin32MIDIRXDriver> m_poEngine;  // made in the working folder
  int m_nOut = -1;
};

SHubRig& Rig() {
  static SHubRig* s_p = new SHubRig();
  return *s_p;
}

template <class Route>
void Measure(benchmark::State& roState, Route&& fnRoute) {
  SHubRig& ro = Rig();
  ro.drain();
  fnRoute(0);  // warm
  ro.drain();
  const size_t uBefore = test::HeapAllocations();
  unsigned u = 0;
  for (auto _ : roState) {
    fnRoute(u++);
    if ((u & 31) == 0) {
      roState.PauseTiming();
      ro.drain();
      roState.ResumeTiming();
    }
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  roState.SetItemsProcessed(int64_t(roState.iterations()));
}

// One key pressed with the split off: three upper parts (tone generator, recorder, MIDI out
// each) and the engine input; then its release (timed too, half of each iteration).
void KeyboardNoteOnToAllDestinations(benchmark::State& roState) {
  api::midi::splitSw(0);
  Measure(roState, [](unsigned u) {
    const uint8_t byKey = uint8_t(48 + u % 24);
    const uint8_t abyOn[3] = {0x90, byKey, 100}, abyOff[3] = {0x80, byKey, 64};
    api::midi::routeKeyboardMidiInput(api::midi::Source_Keyboard, abyOn, 3);
    api::midi::routeKeyboardMidiInput(api::midi::Source_Keyboard, abyOff, 3);
  });
}
BENCHMARK(KeyboardNoteOnToAllDestinations);

// An arranger bass note back through the second router (style part list, tone generator,
// recorder, MIDI out), and its note-off.
void ArrangerNoteRoutedBack(benchmark::State& roState) {
  Measure(roState, [](unsigned u) {
    const uint8_t byKey = uint8_t(36 + u % 12);
    const uint8_t abyOn[3] = {0x98, byKey, 100}, abyOff[3] = {0x88, byKey, 64};
    api::midi::routeGeneratedMidi(api::midi::Source_Arranger, abyOn, 3);
    api::midi::routeGeneratedMidi(api::midi::Source_Arranger, abyOff, 3);
  });
}
BENCHMARK(ArrangerNoteRoutedBack);

}  // namespace
