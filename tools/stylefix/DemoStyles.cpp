/*
 * Generates the first elements of the three fixture styles in code: bar loops write note streams
 * for drums, bass, chords and guitar, a track table turns them into the patterns of a chord
 * variation, and a style element refers to its variations by handle. Meter, bar count and the
 * major or minor choice travel from the Make functions down to the pattern writers. Pop and Waltz
 * get further elements from separate functions, and their demo forms only switch on glue notes.
 */
#include "stylefix/DemoStyles.h"

#include "stylefix/ElementScore.h"

#include <functional>

namespace stylefix {

// A const pointer at namespace scope is local to its file by default; the extern declarations in
// the header make these names visible elsewhere.
const char* const kPopStyleName = "Fixture Pop";
const char* const kWaltzStyleName = "Fixture Waltz";
const char* const kGuitarStyleName = "Fixture Guitar";

namespace {

constexpr uint8_t kKick = 36;
constexpr uint8_t kSnare = 38;
constexpr uint8_t kClosedHat = 42;
constexpr uint8_t kCrash = 49;
constexpr uint8_t kChordTypeMajor7 = 2;
constexpr uint8_t kChordTypeMinor7 = 9;

// One style element of a fixture: its meter, its length and how it ends.
struct SSection {
  EStyElem eElem;
  uint8_t byNumerator;
  uint32_t dwBars;
  // The 2 is the exponent of the beat's denominator, a quarter note, and must agree with
  // byDenomExp in AddElement.
  uint32_t Measure() const { return MeasureTicks(byNumerator, 2); }
  uint32_t Length() const { return Measure() * dwBars; }
  bool IsLastBar(uint32_t dwBar) const { return dwBar + 1 == dwBars; }
};

CPatternStream DrumPattern(const SSection& rkSec, bool /*bMinor*/) {
  CPatternStream oStream(rkSec.Length());
  oStream.Control(0, 7, 100, trkDrum);
  for (uint32_t dwBar = 0; dwBar < rkSec.dwBars; ++dwBar) {
    const uint32_t dwBarStart = dwBar * rkSec.Measure();
    const bool bEndingHit = rkSec.eElem == elemEnding1 && rkSec.IsLastBar(dwBar);
    if (bEndingHit) {  // a final crash and kick, nothing else
      oStream.Note(dwBarStart, kCrash, 120, rkSec.Measure() - kEighth, trkDrum);
      oStream.Note(dwBarStart, kKick, 120, kEighth, trkDrum);
      continue;
    }
    // In fill 1 and intro 1 the roll replaces the last beat of every bar, so that beat has neither
    // kick nor hat.
    const bool bSnareRoll = rkSec.eElem == elemFill1 || rkSec.eElem == elemIntro1;
    for (uint32_t dwBeat = 0; dwBeat < rkSec.byNumerator; ++dwBeat) {
      const uint32_t dwBeatStart = dwBarStart + dwBeat * kTicksPerQuarter;
      const bool bLastBeat = dwBeat + 1 == rkSec.byNumerator;
      if (bSnareRoll && bLastBeat) {  // four sixteenth snares lead into the next element
        for (uint32_t dwStep = 0; dwStep < 4; ++dwStep) {
          oStream.Note(dwBeatStart + dwStep * kSixteenth, kSnare,
                       static_cast<uint8_t>(80 + 10 * dwStep), kSixteenth / 2, trkDrum);
        }
        continue;
      }
      // In three, the kick falls on beat 1 and the snare on 2 and 3; in four, kicks on 1 and 3
      // alternate with snares on 2 and 4.
      const bool bKickBeat = rkSec.byNumerator == 3 ? dwBeat == 0 : dwBeat % 2 == 0;
      oStream.Note(dwBeatStart, bKickBeat ? kKick : kSnare, bKickBeat ? 110 : 100, kEighth / 2, trkDrum);
      oStream.Note(dwBeatStart, kClosedHat, 80, kEighth / 2, trkDrum);
      oStream.Note(dwBeatStart + kEighth, kClosedHat, 60, kEighth / 2, trkDrum);
    }
  }
  return oStream;
}

CPatternStream BassPattern(const SSection& rkSec, bool bMinor) {
  CPatternStream oStream(rkSec.Length());
  oStream.Control(0, 7, 100, trkBass);
  const uint8_t byRoot = 36;
  const uint8_t byFifth = 43;
  const uint8_t byApproach = bMinor ? 34 : 35;  // b flat or b below the next root
  for (uint32_t dwBar = 0; dwBar < rkSec.dwBars; ++dwBar) {
    const uint32_t dwBarStart = dwBar * rkSec.Measure();
    if (rkSec.eElem == elemEnding1 && rkSec.IsLastBar(dwBar)) {
      oStream.Note(dwBarStart, byRoot, 110, rkSec.Measure() - kSixteenth, trkBass);
      continue;
    }
    // Three beats leave the second one free; any other meter falls through to the layout below,
    // which needs four beats.
    if (rkSec.byNumerator == 3) {
      oStream.Note(dwBarStart, byRoot, 105, kTicksPerQuarter - kSixteenth, trkBass);
      oStream.Note(dwBarStart + 2 * kTicksPerQuarter, byFifth, 90, kTicksPerQuarter - kSixteenth, trkBass);
      continue;
    }
    // Two beats, a beat and a half and the last eighth fill the four-beat bar; each note stops a
    // sixteenth early, so it never overlaps the next.
    oStream.Note(dwBarStart, byRoot, 105, 2 * kTicksPerQuarter - kSixteenth, trkBass);
    oStream.Note(dwBarStart + 2 * kTicksPerQuarter, byFifth, 95, kTicksPerQuarter + kEighth - kSixteenth, trkBass);
    oStream.Note(dwBarStart + 3 * kTicksPerQuarter + kEighth, byApproach, 85, kEighth - kSixteenth, trkBass);
  }
  return oStream;
}

CPatternStream ChordPattern(const SSection& rkSec, bool bMinor) {
  CPatternStream oStream(rkSec.Length());
  oStream.Control(0, 7, 90, trkAccomp1);
  oStream.Control(0, 64, 0, trkAccomp1);
  const uint8_t abyMajor7[] = {60, 64, 67, 71};
  const uint8_t abyMinor7[] = {60, 63, 67, 70};
  // Both chords stand on C and match the reference chords that AddChoVar passes along with them;
  // the notes and the reference have to change together.
  const uint8_t* pkbyChord = bMinor ? abyMinor7 : abyMajor7;
  const bool bOneHitPerBar = rkSec.eElem == elemIntro1 || rkSec.byNumerator == 3;
  const uint32_t dwHits = bOneHitPerBar ? 1 : 2;
  for (uint32_t dwBar = 0; dwBar < rkSec.dwBars; ++dwBar) {
    const uint32_t dwBarStart = dwBar * rkSec.Measure();
    const bool bFinal = rkSec.eElem == elemEnding1 && rkSec.IsLastBar(dwBar);
    // The final bar holds one chord however many hits the others have, so dwSpan becomes the whole
    // bar; with two hits each chord gets half a bar.
    const uint32_t dwBarHits = bFinal ? 1 : dwHits;
    const uint32_t dwSpan = rkSec.Measure() / dwBarHits;
    for (uint32_t dwHit = 0; dwHit < dwBarHits; ++dwHit) {
      for (unsigned uVoice = 0; uVoice < 4; ++uVoice) {
        oStream.Note(dwBarStart + dwHit * dwSpan, pkbyChord[uVoice], 90, dwSpan - kSixteenth, trkAccomp1);
      }
    }
  }
  return oStream;
}

// Control notes of the guitar track (direct key layout, so a key is its script's index),
// each bar: a down strum on beat 1, an up strum on beat 2, a slow down strum on beat 3
// (its strings start 40 ticks early) and the strings damped on beat 4.
CPatternStream GuitarPattern(const SSection& rkSec, bool /*bMinor*/) {
  CPatternStream oStream(rkSec.Length());
  oStream.Control(0, 7, 100, trkAccomp2);
  // Beat 4 lies three quarters into the bar, so the section has to be in four; MakeGuitarStyle is
  // the one caller that asks for this pattern.
  for (uint32_t dwBar = 0; dwBar < rkSec.dwBars; ++dwBar) {
    const uint32_t dwBarStart = dwBar * rkSec.Measure();
    oStream.Note(dwBarStart, kGuitarDownStrum, 100, kEighth, trkAccomp2);
    oStream.Note(dwBarStart + kTicksPerQuarter, kGuitarUpStrum, 100, kEighth, trkAccomp2);
    oStream.Note(dwBarStart + 2 * kTicksPerQuarter, kGuitarSlowDownStrum, 100, kEighth, trkAccomp2);
    oStream.Note(dwBarStart + 3 * kTicksPerQuarter, kGuitarDamp, 100, kEighth, trkAccomp2);
  }
  return oStream;
}

// One style track of the fixtures.
struct STrackPlan {
  EPatKind eKind;
  EStyTrack eTrack;
  std::function<CPatternStream(const SSection&, bool)> fMakePattern;
  bool bHasReferenceChord;
  uint8_t byScriptTableId;
};

// AddChoVar walks this table from top to bottom, so its order is the order in which the patterns
// are added to a chord variation.
const STrackPlan kaTracks[] = {
    {EPatKind::Drum, trkDrum, DrumPattern, false, 0},
    {EPatKind::Bass, trkBass, BassPattern, true, 0},
    {EPatKind::Accomp, trkAccomp1, ChordPattern, true, 0},
    // Only the guitar fixture plays it.
    {EPatKind::Guitar, kGuitarTrack, GuitarPattern, true, 1},
};

uint16_t AddChoVar(CStyleBuilder& rBuilder, const SSection& rkSec, bool bMinor, bool bWithGuitar) {
  SChoVarDesc tChoVar;
  const uint32_t dwReference = MakeChord(0, bMinor ? kChordTypeMinor7 : kChordTypeMajor7, 0);
  for (const STrackPlan& rkPlan : kaTracks) {
    if (rkPlan.eKind == EPatKind::Guitar && !bWithGuitar) continue;
    // The guitar pattern is written over C major: its strums follow the played chord.
    const uint32_t dwChord = rkPlan.eKind == EPatKind::Guitar ? MakeChord(0, 0, 0) : dwReference;
    rBuilder.AddPattern(tChoVar, rkPlan.eKind, rkPlan.eTrack, rkPlan.fMakePattern(rkSec, bMinor),
                        rkPlan.bHasReferenceChord ? dwChord : kNoChord, rkPlan.byScriptTableId);
  }
  // The control track is made last because it needs the final number of patterns, which depends on
  // whether the guitar was skipped.
  tChoVar.oControl = CStyleBuilder::StartAllControlTrack(
      rkSec.Length(), static_cast<unsigned>(tChoVar.atPatterns.size()));
  return rBuilder.AddChoVar(std::move(tChoVar));
}

void SetUpHeader(SHeaderDesc& rtHeader) {
  rtHeader.adwTransposeEnable = {0, 0, 1, 1, 1, 1, 1, 1};  // drum and percussion do not transpose
  rtHeader.abyTensionEnable = {0, 0, 0, 1, 1, 1, 1, 1};
}

// One of the first elements of the fixtures (variation 1 of each; Pop's intro 1, fill 1 and
// ending 1): its chord variations from the pattern writers above.
void AddElement(CStyleBuilder& rBuilder, const SSection& rkSec, bool bWithMinor, bool bWithGuitar = false) {
  const uint16_t hMajor = AddChoVar(rBuilder, rkSec, false, bWithGuitar);
  const uint16_t hMinor = bWithMinor ? AddChoVar(rBuilder, rkSec, true, bWithGuitar) : kNoHandle;
  SElementDesc& rtElem = rBuilder.Element(rkSec.eElem);
  rtElem.byNumerator = rkSec.byNumerator;
  rtElem.byDenomExp = 2;
  rtElem.ahChoVar[0] = hMajor;
  // The table entries for types 7-11 select slot 1; they take in type 9, the minor 7 chord its
  // patterns are written over. Without a minor variation both slot 1 and the table keep the
  // builder's values.
  if (bWithMinor) {
    rtElem.ahChoVar[1] = hMinor;
    for (uint8_t byType = 7; byType <= 11; ++byType) {  // the minor chord types
      rtElem.abyChordTable[byType] = 1;
    }
  }
  rtElem.atTrackPreset[trkBass].byProgram = 33;
  rtElem.atTrackPreset[trkAccomp1].byProgram = 4;
  // The ranges contain all the notes written above, 34-43 for the bass and 60-71 for the chords,
  // with room on both sides for transposition.
  rtElem.atKeyRange[trkBass] = SKeyRange{24, 60};
  rtElem.atKeyRange[trkAccomp1] = SKeyRange{48, 84};
}

// The demo's glue notes (mode 1, offs then softer ons) on the bass, the chords and the pad.
CStyleBuilder WithGlueNotes(CStyleBuilder oBuilder) {
  // The builder came in by value, so the change stays in this copy and the plain Pop and Waltz
  // styles are made without it.
  for (EStyTrack eTrack : {trkBass, trkAccomp1, trkAccomp2}) oBuilder.Header().adwGlueNotesMode[eTrack] = 1;
  return oBuilder;
}

}  // namespace

CStyleBuilder MakePopStyle() {
  CStyleBuilder oBuilder;
  SetUpHeader(oBuilder.Header());
  AddElement(oBuilder, SSection{elemVariation1, 4, 2}, true);
  AddElement(oBuilder, SSection{elemIntro1, 4, 1}, false);
  AddElement(oBuilder, SSection{elemFill1, 4, 1}, false);
  // Of the two bars only the last is the final hit; the first plays the normal pattern.
  AddElement(oBuilder, SSection{elemEnding1, 4, 2}, false);
  AddPopElements(oBuilder);
  return oBuilder;
}

CStyleBuilder MakeDemoPopStyle() { return WithGlueNotes(MakePopStyle()); }

CStyleBuilder MakeWaltzStyle() {
  CStyleBuilder oBuilder;
  SetUpHeader(oBuilder.Header());
  AddElement(oBuilder, SSection{elemVariation1, 3, 2}, false);
  AddWaltzElements(oBuilder);
  return oBuilder;
}

CStyleBuilder MakeDemoWaltzStyle() { return WithGlueNotes(MakeWaltzStyle()); }

CStyleBuilder MakeGuitarStyle() {
  CStyleBuilder oBuilder;
  SetUpHeader(oBuilder.Header());
  AddElement(oBuilder, SSection{elemVariation1, 4, 2}, false, true);
  // AddElement sets programs for bass and chords only, so the guitar track's is set here, on the
  // element it has just filled.
  oBuilder.Element(elemVariation1).atTrackPreset[kGuitarTrack].byProgram = 25;
  return oBuilder;
}

}  // namespace stylefix
