// The hub end to end with the real engine pump and arranger: lower-zone chords played on the
// keys reach the engine through "MIDIToVarix", the arranger plays Fixture Pop, and its notes
// come back as Source_Arranger to the tone generator and MIDI out.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/EnginePump.h"
#include "stylefix/DemoStyles.h"
#include "tests/app/midi/HubKit.h"
#include "tests/app/midi/PumpKit.h"

namespace {

using namespace api::midi;

int StyleNotes() {
  int n = 0;
  for (const app::hub::SStylePart& ro : app::hub::hubState().style) n += ro.notes.count();
  return n;
}

TEST(HubEndToEnd, LowerZoneChordsMakeTheArrangerPlayBackThroughTheHub) {
  pumpkit::EnterFolderWithOpenPorts("m52600-hube2e");
  pumpkit::FakeClock oClock;
  hubkit::Rig r(true, &oClock);
  app::EnginePump oPump(&pumpkit::StartWithPop);
  ASSERT_TRUE(oPump.enter());
  const auto Run = [&](int nMs) {
    for (int i = 0; i < nMs / 2; ++i) {
      oClock.sleepMs(2);
      oPump.cycle();
      r.tg.render();
    }
  };
  Run(20);
  // The arranger's commands on its channel, as the style functions send them.
  const uint8_t abySelect[3] = {0xC5, 0x00, 0x00}, abyStart[3] = {0xB5, 0x52, 0x7F};
  midiInDataCallback(MIM_DATA, abySelect);
  Run(20);
  midiInDataCallback(MIM_DATA, abyStart);
  Run(200);
  r.tg.fx.calls.clear();
  r.midiOut();
  // C major in the lower zone.
  for (uint8_t by : {48, 52, 55}) r.key(0x90, by, 100);
  Run(3000);
  const std::vector<std::string> vTg = r.toneGenerator();
  const std::string sOut = r.midiOut();
  int nBass = 0, nDrums = 0, nChords = 0;
  for (const std::string& s : vTg) {
    nBass += s.rfind("on 8 ", 0) == 0;
    nDrums += s.rfind("on 9 ", 0) == 0;
    nChords += s.rfind("on 11 ", 0) == 0;
  }
  EXPECT_GT(nDrums, 0);
  EXPECT_GT(nBass, 0);
  EXPECT_GT(nChords, 0);
  EXPECT_NE(sOut.find("98 "), std::string::npos);
  EXPECT_NE(sOut.find("99 "), std::string::npos);
  // Stopped: every note the style parts started has had its note-off.
  for (uint8_t by : {48, 52, 55}) r.key(0x80, by, 64);
  // Ending 1 pressed and released: two bars, then the style stops.
  const uint8_t abyPress[3] = {0xB5, 0x52, uint8_t(64 + stylefix::elemEnding1)};
  const uint8_t abyRelease[3] = {0xB5, 0x52, uint8_t(stylefix::elemEnding1)};
  midiInDataCallback(MIM_DATA, abyPress);
  midiInDataCallback(MIM_DATA, abyRelease);
  Run(8000);
  r.toneGenerator();
  Run(1000);
  EXPECT_EQ(r.toneGenerator(), std::vector<std::string>{});  // nothing plays any more
  EXPECT_EQ(StyleNotes(), 0);
  oPump.exit();
}

}  // namespace
