// Outside input that used to stop the process: MIDI at cable rate, stored styles with single
// faults that the fixture builder does not write (made by changing bytes of a built style),
// and commands in any order. Everything goes through the host port as the engine pump drives
// it. In each case the instrument plays on (or refuses the style with its message), and no
// note is left sounding at MIDI out once the style stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "stylefix/DemoStyles.h"
#include "support/DiagnosticCapture.h"
#include "support/StylePlayRig.h"

namespace {

using namespace stylefix;
using rig::CStylePlayRig;

constexpr uint32_t kBar = MeasureTicks(4, 2);
// A hang fails the test instead of the suite's timeout.
constexpr unsigned kuWatchdogSeconds = 100;

// Variation 1 of one bar: drums (which show that the style plays) and one pattern of the
// given kind; the track transposes and glues in mode 2.
CStyleBuilder OneBarStyle(EPatKind eKind, EStyTrack eTrack, CPatternStream oStream) {
  CStyleBuilder oBuilder;
  oBuilder.Header().adwTransposeEnable = {0, 0, 1, 1, 1, 1, 1, 1};
  oBuilder.Header().adwGlueNotesMode = {0, 0, 2, 2, 2, 2, 2, 2};
  SChoVarDesc tChoVar;
  CPatternStream oDrums(kBar);
  for (uint32_t dwBeat = 0; dwBeat < 4; ++dwBeat) oDrums.Note(dwBeat * kTicksPerQuarter, 42, 80, 48, trkDrum);
  oBuilder.AddPattern(tChoVar, EPatKind::Drum, trkDrum, oDrums);
  oBuilder.AddPattern(tChoVar, eKind, eTrack, std::move(oStream), MakeChord(0, 0, 0), eKind == EPatKind::Guitar ? 1 : 0);
  tChoVar.oControl = CStyleBuilder::StartAllControlTrack(kBar, 2);
  const uint16_t hChoVar = oBuilder.AddChoVar(std::move(tChoVar));
  oBuilder.Element(elemVariation1).ahChoVar[0] = hChoVar;
  return oBuilder;
}

// The one place in [dwFrom, dwFrom + dwSize) where the byte sequence lies.
uint32_t FindOnce(const std::vector<uint8_t>& rkvRes, uint32_t dwFrom, uint32_t dwSize, std::vector<uint8_t> vWhat) {
  const auto itBegin = rkvRes.begin() + dwFrom, itEnd = itBegin + dwSize;
  const auto it = std::search(itBegin, itEnd, vWhat.begin(), vWhat.end());
  EXPECT_NE(it, itEnd);
  EXPECT_EQ(std::search(it + 1, itEnd, vWhat.begin(), vWhat.end()), itEnd);
  return static_cast<uint32_t>(it - rkvRes.begin());
}

void PutDword(std::vector<uint8_t>& rvRes, uint32_t dwAt, uint32_t dwValue) {
  for (int i = 0; i < 4; ++i) rvRes.at(dwAt + i) = static_cast<uint8_t>(dwValue >> (8 * i));
}

// Stops the style and lets its last notes go.
void StopAndSettle(CStylePlayRig& roRig) {
  roRig.Chord({});
  roRig.Command(CStylePlayRig::kbyCmdStop);
  roRig.Run(200);
}

bool Contains(const std::string& rkText, const char* pkszPart) { return rkText.find(pkszPart) != std::string::npos; }

class OutsideInput : public testing::Test {
 protected:
  void SetUp() override { alarm(kuWatchdogSeconds); }
  void TearDown() override { alarm(0); }
};

// Style selections faster than the timer recycles its slots: each used to re-aim the bar
// wake-up on a fresh slot until the pool ran dry and the next start aborted.
TEST_F(OutsideInput, StyleSelectionsAtCableRateAndInOneStepAreCoalesced) {
  CStylePlayRig oRig({MakePopStyle().Build(), MakeWaltzStyle().Build()});
  oRig.Select(0);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Run(300);
  test::CaptureDiagnostics();
  // Four program changes per step (2000 bytes/s) for three seconds, across bar lines.
  for (int nStep = 0; nStep < 1500; ++nStep) {
    for (uint8_t byColumn : {0, 1, 0, 1}) oRig.Put({0xC5, byColumn});
    oRig.Step();
  }
  // 123 in one step, then one in each of the next steps (a full 512-byte step of them too).
  for (int n = 0; n < 123; ++n) oRig.Put({0xC5, uint8_t(n & 1)});
  oRig.Step();
  for (int n = 0; n < 256; ++n) oRig.Put({0xC5, uint8_t(n & 1)});
  oRig.Step();
  oRig.Select(1);
  oRig.Run(3000);
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_FALSE(Contains(sOut, "Pool exhausted")) << sOut.substr(0, 400);
  EXPECT_FALSE(Contains(sOut, "not registered")) << sOut.substr(0, 400);
  // The last selection plays: the waltz's bass on beat 3 of its bar only, so the bass comes
  // every 1152 ticks; the drums go on in any case.
  const uint32_t dwLate = oRig.Now() - 1500;
  EXPECT_GT(oRig.StyleNotesSince(dwLate), 0);
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
  // Stopped, the style starts again.
  const uint32_t dwRestart = oRig.Now();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Run(1000);
  EXPECT_GT(oRig.StyleNotesSince(dwRestart), 0);
}

// A bass note on key 0 first after a root change: key 0 also meant "nothing replaced", so its
// note-off was taken for the first event after the change.
TEST_F(OutsideInput, BassNoteOnKeyZeroAfterARootChangeKeepsItsNoteOff) {
  CPatternStream oBass(kBar);
  oBass.Note(0, 0, 100, 300, trkBass).Note(768, 0, 100, 300, trkBass);
  CStylePlayRig oRig({OneBarStyle(EPatKind::Bass, trkBass, oBass).Build()});
  oRig.Select(0);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Chord({48, 52, 55});
  oRig.Run(1500);
  oRig.Chord({53, 57, 60});  // F: a root change
  oRig.Run(1500);
  int nBassOn = 0;
  for (const rig::SOutMsg& rkMsg : oRig.Out())
    if (rkMsg.m_byStatus == 0x98 && rkMsg.m_byData2 != 0) ++nBassOn;
  EXPECT_GT(nBassOn, 2);
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
}

// A pattern note-on of velocity 0 that sounds at a chord change, on a glued track: the glue
// built a re-pitch of velocity 0. The resource check now refuses such a stream.
TEST_F(OutsideInput, NoteOnWithVelocityZeroInAPatternIsRefusedByTheCheck) {
  CPatternStream oChords(kBar);
  oChords.NoteOn(0, 60, 1, trkAccomp1).NoteOff(1400, 60, 64, trkAccomp1);
  SStyleLayout tLayout;
  std::vector<uint8_t> vRes = OneBarStyle(EPatKind::Accomp, trkAccomp1, oChords).Build(&tLayout);
  const SDecoderLayout& rkDecoder = tLayout.atDecoders.at(1);
  vRes[FindOnce(vRes, rkDecoder.dwStream, rkDecoder.dwStreamSize, {60, 0x81}) + 1] = 0x80;
  CStylePlayRig oRig({vRes, MakePopStyle().Build()});
  test::CaptureDiagnostics();
  oRig.Select(0);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Chord({48, 52, 55});
  oRig.Run(700);
  oRig.Chord({53, 57, 60});
  oRig.Run(700);
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_TRUE(Contains(sOut, "CStyleResValidator::Check - decoder 1: note-on velocity 0 at")) << sOut;
  EXPECT_EQ(0, oRig.StyleNotesSince(0));
  // The other style plays through chord changes.
  oRig.Select(1);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Chord({48, 52, 55});
  oRig.Run(700);
  oRig.Chord({53, 57, 60});
  oRig.Run(700);
  EXPECT_GT(oRig.StyleNotesSince(0), 0);
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
}

// A guitar pattern whose stored length is longer than its stream (its end of track comes
// after one bar of two): a chord change that switches the chord variation in the second bar
// seeks the pattern past its last event. The pattern was started anyway, with the delta of
// an earlier seek, and asked its empty look-ahead for events.
TEST_F(OutsideInput, GuitarPatternSoughtPastItsStreamStaysSilentUntilItsNextStart) {
  CStyleBuilder oBuilder;
  oBuilder.Header().adwTransposeEnable = {0, 0, 1, 1, 1, 1, 1, 1};
  std::array<uint16_t, 2> ahChoVars{};
  for (int nMinor = 0; nMinor < 2; ++nMinor) {
    SChoVarDesc tChoVar;
    CPatternStream oDrums(2 * kBar);
    for (uint32_t dwBeat = 0; dwBeat < 8; ++dwBeat) oDrums.Note(dwBeat * kTicksPerQuarter, 42, 80, 48, trkDrum);
    oBuilder.AddPattern(tChoVar, EPatKind::Drum, trkDrum, oDrums);
    CPatternStream oGuitar(kBar);
    oGuitar.Note(0, kGuitarDownStrum, 100, 192, kGuitarTrack).Note(768, kGuitarUpStrum, 100, 192, kGuitarTrack);
    oBuilder.AddPattern(tChoVar, EPatKind::Guitar, kGuitarTrack, oGuitar, MakeChord(0, nMinor ? 7 : 0, 0), 1);
    tChoVar.oControl = CStyleBuilder::StartAllControlTrack(2 * kBar, 2);
    ahChoVars[nMinor] = oBuilder.AddChoVar(std::move(tChoVar));
  }
  SElementDesc& rtElem = oBuilder.Element(elemVariation1);
  rtElem.ahChoVar[0] = ahChoVars[0];
  rtElem.ahChoVar[1] = ahChoVars[1];
  for (uint8_t byType = 7; byType <= 11; ++byType) rtElem.abyChordTable[byType] = 1;
  SStyleLayout tLayout;
  std::vector<uint8_t> vRes = oBuilder.Build(&tLayout);
  int nPatched = 0;
  for (const SDecoderLayout& rkDecoder : tLayout.atDecoders) {
    if (vRes.at(rkDecoder.dwClassId) != clsDecGtrAdvancer) continue;
    PutDword(vRes, rkDecoder.dwDataLength + 4, 2 * kBar);  // the pattern length after N
    ++nPatched;
  }
  ASSERT_EQ(2, nPatched);
  CStylePlayRig oRig({vRes});
  oRig.Select(0);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Chord({48, 52, 55});
  oRig.Run(3000);  // in the second bar
  oRig.Chord({45, 48, 52});  // A minor: the other chord variation, sought to the position
  oRig.Run(3000);
  oRig.Chord({48, 52, 55});
  oRig.Run(2000);
  EXPECT_GT(oRig.StyleNotesSince(6000), 0);
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
}

// A control track whose first pack became an extension pack: it swallows the start-pattern
// events and the end of track lands at tick 0, while the chord variation keeps its length.
// The variation was rewound and re-run in the same tick for ever.
TEST_F(OutsideInput, ControlTrackEndingAtTickZeroIsRefusedByTheCheck) {
  SStyleLayout tLayout;
  std::vector<uint8_t> vRes = MakePopStyle().Build(&tLayout);
  const SDecoderLayout& rkControl = tLayout.atChoVars.at(0).tControl;
  ASSERT_EQ(codeMeta, vRes.at(rkControl.dwStream));
  vRes[rkControl.dwStream] = codeExtension;
  CStylePlayRig oRig({vRes, MakeWaltzStyle().Build()});
  test::CaptureDiagnostics();
  oRig.Select(0);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Run(500);
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_TRUE(Contains(sOut, "CStyleResValidator::Check - chord variation 0: control track ends at tick 0")) << sOut;
  oRig.Select(1);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Run(1500);
  EXPECT_GT(oRig.StyleNotesSince(500), 0);
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
}

// A style without variation 1: the reader refused it, but the handler activated it anyway;
// a null decoder crashed when nothing played, and the next bar line aborted when another
// style played. The check now refuses it, and the playing style goes on.
TEST_F(OutsideInput, StyleWithoutVariation1IsRefusedAndThePlayingStyleGoesOn) {
  std::vector<uint8_t> vNoVariation1 = MakePopStyle().Build();
  vNoVariation1.at(ElementOffset(elemVariation1) + elem::kType) = elemUndefined;
  CStylePlayRig oRig({MakePopStyle().Build(), vNoVariation1});
  // While stopped.
  test::CaptureDiagnostics();
  oRig.Select(1);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Run(1000);
  std::string sOut = test::CapturedDiagnostics();
  EXPECT_TRUE(Contains(sOut, "CStyleResValidator::Check - element 0 absent")) << sOut;
  EXPECT_EQ(0, oRig.StyleNotesSince(0));
  // While another style plays: asked in the middle of a bar, nothing changes at the bar line.
  oRig.Select(0);
  oRig.Step();
  oRig.Command(CStylePlayRig::kbyCmdStart);
  oRig.Run(1200);
  oRig.Select(1);
  oRig.Run(3000);
  EXPECT_GT(oRig.StyleNotesSince(oRig.Now() - 1000), 0);
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
}

// Commands in a random order at random times, as a player's hands and a sequencer's bytes
// may give them: selections among styles of two meters, start and stop, element presses and
// releases, chords and tempo. The seed is fixed, so a failure repeats.
TEST_F(OutsideInput, RandomArrangerCommandsNeverStopTheEngine) {
  CStylePlayRig oRig({MakePopStyle().Build(), MakeWaltzStyle().Build(), MakeGuitarStyle().Build()});
  uint32_t dwState = 0x5EED;
  auto fnNext = [&dwState](uint32_t dwRange) {
    dwState = dwState * 1103515245u + 12345u;
    return (dwState >> 16) % dwRange;
  };
  oRig.Select(0);
  oRig.Step();
  for (int nCommand = 0; nCommand < 3000; ++nCommand) {
    switch (fnNext(8)) {
      case 0: oRig.Select(static_cast<uint8_t>(fnNext(3))); break;
      case 1: oRig.Command(CStylePlayRig::kbyCmdStart); break;
      case 2: if (fnNext(4) == 0) oRig.Command(CStylePlayRig::kbyCmdStop); break;
      case 3: oRig.Press(static_cast<uint8_t>(fnNext(15))); break;
      case 4: oRig.Command(static_cast<uint8_t>(64 + fnNext(15))); break;
      case 5: oRig.Command(static_cast<uint8_t>(fnNext(15))); break;
      case 6: {
        const uint8_t byRoot = static_cast<uint8_t>(48 + fnNext(12));
        oRig.Chord({byRoot, uint8_t(byRoot + 3 + fnNext(2)), uint8_t(byRoot + 7)});
        break;
      }
      default: oRig.Put({0xB5, 83, uint8_t(60 + fnNext(68)), 0xB5, 0x52, 16}); break;
    }
    oRig.Run(2 * (1 + fnNext(120)));
  }
  StopAndSettle(oRig);
  EXPECT_EQ(0, oRig.SoundingStyleNotes());
}

}  // namespace
