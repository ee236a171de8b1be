// End to end on a host board folder: the input thread reads the FIFO devices and what it
// assembles reaches the hub stand-in and the tone generator.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "app/midi/RawMidi.h"
#include "tests/app/midi/MidiKit.h"
#include "tests/tonegen/ToneGeneratorKit.h"

namespace {

// Renders blocks (the audio thread's part) until done() holds or 10 s have passed.
template <class Done>
bool RenderUntil(tgkit::Generator& rg, Done&& fnDone) {
  const timespec kt{0, 200000};
  for (int i = 0; i < 50000 && !fnDone(); ++i) {
    rg.render();
    nanosleep(&kt, nullptr);
  }
  return fnDone();
}

TEST(HostBoardMidi, AGmSystemOnWrittenIntoInResetsTheToneGenerator) {
  midikit::HostMidiFolder oFolder;
  oFolder.add("0-0", "f_midi");
  oFolder.add("1-0", "Host MIDI");
  midikit::RecordingMidiServices oRec;
  tgkit::Generator g;
  g.cc(0, 7, 20);
  g.render();
  app::midi::RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.enumerateMidiDevices();
  std::atomic<bool> bStop{false};
  std::thread oInput([&] {
    oMidi.openMidiInputs();
    oMidi.runInputLoop(app::midi::hubInputSink(), &bStop);
  });
  // The second device's input, once the thread has opened it.
  const auto Opened = [&] { return oFolder.open("1-0", "in", O_WRONLY) >= 0; };
  while (!Opened()) sched_yield();
  oFolder.send("1-0", {0x90, 0x3C, 0x64, 0x3C, 0x00, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  EXPECT_TRUE(RenderUntil(g, [&] { return g.tg->controllers[0][7] == 100; }));
  EXPECT_TRUE(RenderUntil(g, [&] { return oRec.count() >= 2; }));
  bStop = true;
  oInput.join();
  EXPECT_EQ(oRec.take(), (std::vector<std::string>{"route 1: 90 3C 64", "route 1: 90 3C 00"}));
}

}  // namespace
