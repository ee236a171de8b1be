// The elements Fixture Pop adds beside variation 1, intro 1, fill 1 and ending 1: three more
// variations, each fuller than the one before (a pad, then an arpeggio and off-beat chords,
// then everything with stabs), the fills that lead back into them, an intro that grows from
// pad and arpeggio into the groove, and an ending on a held chord.
#include "stylefix/ElementScore.h"

namespace stylefix {

namespace {

using namespace drum;
using namespace pitch;

constexpr uint8_t kBeats = 4;
constexpr uint32_t kBar = kBeats * kQuarter;
constexpr uint32_t kStab = kEighth - 48;        // a short chord
constexpr uint32_t kRing = kBar - kSixteenth;   // a chord held to the end of its bar

const Keys kHighTriad = {E4, G4, C5};
const Keys kArpeggio = {C4, E4, G4, C5, E5, C5, G4, E4};  // a bar of eighths, up and down

// The snare on beats 2 and 4.
void Backbeat(CTrackScore& rDrum, uint32_t dwBar, uint8_t byVelocity) {
  rDrum.Hit(dwBar, kQuarter, {kSnare}, byVelocity, kDrumHit).Hit(dwBar, 3 * kQuarter, {kSnare}, byVelocity, kDrumHit);
}

// Closed hi-hats in sixteenths, the eighths louder.
void SixteenthHats(CTrackScore& rDrum, uint32_t dwBar, uint32_t dwTo, uint8_t byEighths, uint8_t byBetween) {
  rDrum.Pulse(dwBar, 0, dwTo, kEighth, kClosedHat, byEighths, byEighths - 5, kHatHit)
      .Pulse(dwBar, kSixteenth, dwTo, kEighth, kClosedHat, byBetween, byBetween, kHatHit);
}

// The chords of variation 4 and its neighbours: on 1, and pushed onto the "and" of 2, 3 and 4.
void PushedChords(CTrackScore& rChords, uint32_t dwBar) {
  rChords.Hit(dwBar, 0, kFullTriad, 85, kQuarter + kShortHold)
      .Hit(dwBar, kQuarter + kEighth, kFullTriad, 75, kShortHold)
      .Hit(dwBar, 2 * kQuarter + kEighth, kFullTriad, 80, kHold)
      .Hit(dwBar, 3 * kQuarter + kEighth, kFullTriad, 75, kShortHold);
}

// Variation 2: variation 1's beat with a pushed kick and a pedal hi-hat, the bass moving
// between root, octave and fifth, the chords on every beat and a pad under them.
CElementScore Variation2() {
  CElementScore o(elemVariation2, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    const bool bLast = b == 1;
    o[trkDrum].Hit(b, 0, {kKick}, 110, kDrumHit).Hit(b, 2 * kQuarter + kEighth, {kKick}, 85, kDrumHit);
    Backbeat(o[trkDrum], b, 100);
    o[trkDrum].Pulse(b, 0, bLast ? kBar - kEighth : kBar, kEighth, kClosedHat, 80, 60, kHatHit);
    if (bLast) o[trkDrum].Hit(b, kBar - kEighth, {kOpenHat}, 70, kEighth);  // opens into the repeat
    o[trkPercussion].Hit(b, kQuarter, {kPedalHat}, 60, kSixteenth).Hit(b, 3 * kQuarter, {kPedalHat}, 60, kSixteenth);
    o[trkBass]
        .Hit(b, 0, {C2}, 105, kQuarter + kShortHold)
        .Hit(b, kQuarter + kEighth, {C2}, 80, kShortHold)
        .Hit(b, 2 * kQuarter, {G2}, 95, kHold)
        .Hit(b, 3 * kQuarter, {C3}, 85, kShortHold)
        .Hit(b, 3 * kQuarter + kEighth, {bLast ? B2 : G2}, 80, kShortHold);
    for (uint32_t dwBeat = 0; dwBeat < kBeats; ++dwBeat) {
      o[trkAccomp1].Hit(b, dwBeat * kQuarter, kTriad, dwBeat % 2 == 0 ? 80 : 65, kHold - 60);
    }
    o[trkAccomp2].Hit(b, 0, kPad, 70, kRing);
  }
  return o;
}

// Variation 3: sixteenth hi-hats, a syncopated kick and open hi-hats off the beat, driving
// eighths in the bass, the chords off the beat and the square-wave arpeggio in place of the pad.
CElementScore Variation3() {
  CElementScore o(elemVariation3, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    o[trkDrum]
        .Hit(b, 0, {kKick}, 110, kDrumHit)
        .Hit(b, kQuarter + kEighth, {kKick}, 90, kDrumHit)
        .Hit(b, 2 * kQuarter, {kKick}, 105, kDrumHit);
    Backbeat(o[trkDrum], b, 105);
    SixteenthHats(o[trkDrum], b, kBar, 75, 45);
    o[trkPercussion]
        .Hit(b, kQuarter + kEighth, {kOpenHat}, 65, kShortHold)
        .Hit(b, 3 * kQuarter + kEighth, {kOpenHat}, 65, kShortHold);
    o[trkBass].Line(b, 0, kEighth, {C2, C2, C3, C2, G2, G2, C3, G2}, 105, 80, kShortHold);
    for (uint32_t dwBeat = 0; dwBeat < kBeats; ++dwBeat) {
      o[trkAccomp1].Hit(b, dwBeat * kQuarter + kEighth, kHighTriad, 78, kStab);
    }
    o[trkAccomp3].Line(b, 0, kEighth, kArpeggio, 70, 55, kShortHold);
  }
  return o;
}

// Variation 4, the fullest: four on the floor under the backbeat, octave jumps in the bass,
// pushed chords over the pad, the arpeggio in sixteenths and saw-wave stabs.
CElementScore Variation4() {
  CElementScore o(elemVariation4, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    const bool bLast = b == 1;
    o[trkDrum].Pulse(b, 0, kBar, kQuarter, kKick, 110, 110, kDrumHit);
    Backbeat(o[trkDrum], b, 110);
    SixteenthHats(o[trkDrum], b, kBar, 80, 50);
    if (bLast) o[trkDrum].Hit(b, kBar - kSixteenth, {kSnare}, 45, kHatHit);  // a ghost note into the repeat
    o[trkPercussion].Pulse(b, kEighth, kBar, kQuarter, kPedalHat, 55, 55, kSixteenth);
    o[trkBass].Line(b, 0, kEighth, {C2, C3, C2, C3, G2, G3, bLast ? A2 : G2, bLast ? B2 : G3}, 105, 85, kShortHold);
    PushedChords(o[trkAccomp1], b);
    o[trkAccomp2].Hit(b, 0, kPad, 62, kRing);
    o[trkAccomp3].Line(b, 0, kSixteenth, {C5, G4, E4, C4, E4, G4, C5, E5, C5, G4, E4, C4, E4, G4, C5, E5}, 62, 48,
                       kSixteenth - 16);
    o[trkAccomp4].Hit(b, kQuarter + kEighth, kHighTriad, 85, kStab);
    if (bLast) {
      o[trkAccomp4].Hit(b, 3 * kQuarter, kHighTriad, 90, kHold);
    } else {
      o[trkAccomp4].Hit(b, 3 * kQuarter + kEighth, kHighTriad, 85, kStab);
    }
  }
  return o;
}

// Intro 2: a bar of pad, arpeggio and a bell-like line over a held bass, then the band
// comes in, with a snare roll into the variation.
CElementScore Intro2() {
  CElementScore o(elemIntro2, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    o[trkAccomp2].Hit(b, 0, kPad, 60, kRing);
    o[trkAccomp3].Line(b, 0, kEighth, kArpeggio, 62, 50, kShortHold);
  }
  o[trkAccomp5]
      .Hit(0, 0, {G5}, 80, kHold)
      .Hit(0, kQuarter, {E5}, 75, kHold)
      .Hit(0, 2 * kQuarter, {C5}, 80, kQuarter + kHold)
      .Hit(1, 0, {D5}, 78, kHold)
      .Hit(1, kQuarter, {E5}, 78, kHold)
      .Hit(1, 2 * kQuarter, {G5}, 85, kQuarter + kHold);
  o[trkBass].Hit(0, 0, {C2}, 90, kRing);
  o[trkDrum].Pulse(0, 0, kBar, kEighth, kClosedHat, 45, 35, kHatHit);
  // The band comes in.
  o[trkDrum]
      .Hit(1, 0, {kKick}, 105, kDrumHit)
      .Hit(1, kQuarter, {kSnare}, 95, kDrumHit)
      .Hit(1, 2 * kQuarter, {kKick}, 100, kDrumHit)
      .Pulse(1, 0, 3 * kQuarter, kEighth, kClosedHat, 70, 55, kHatHit);
  o[trkDrum].Roll(1, 3 * kQuarter, kSnare, 70, 100);
  o[trkBass].Hit(1, 0, {C2}, 100, kQuarter + kHold).Hit(1, 2 * kQuarter, {G2}, 95, kHold).Hit(1, 3 * kQuarter, {B2}, 90, kHold);
  o[trkAccomp1].Hit(1, 0, kTriad, 75, kQuarter + kHold).Hit(1, 2 * kQuarter, kTriad, 75, kQuarter + kHold);
  return o;
}

// Fill 2, back into variation 2: the groove for two beats, then eighth snares and a
// crescendo of sixteenths; the bass walks up to the fifth and the leading note.
CElementScore Fill2() {
  CElementScore o(elemFill2, kBeats, 1);
  o[trkDrum]
      .Hit(0, 0, {kKick}, 110, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 100, kDrumHit)
      .Pulse(0, 0, 2 * kQuarter, kEighth, kClosedHat, 80, 60, kHatHit)
      .Hit(0, 2 * kQuarter, {kKick, kSnare}, 100, kDrumHit)
      .Hit(0, 2 * kQuarter + kEighth, {kSnare}, 85, kDrumHit)
      .Hit(0, 3 * kQuarter, {kKick}, 100, kDrumHit);
  o[trkDrum].Roll(0, 3 * kQuarter, kSnare, 75, 110);
  o[trkPercussion].Hit(0, kQuarter, {kPedalHat}, 60, kSixteenth);
  o[trkBass].Line(0, 0, kQuarter, {C2, E2, F2}, 100, 100, kHold).Line(0, 3 * kQuarter, kEighth, {G2, B2}, 95, 90, kShortHold);
  o[trkAccomp1]
      .Hit(0, 0, kTriad, 80, kHold - 60)
      .Hit(0, kQuarter, kTriad, 65, kHold - 60)
      .Hit(0, 2 * kQuarter, kTriad, 80, kHold)
      .Hit(0, 3 * kQuarter, kTriad, 75, kShortHold)
      .Hit(0, 3 * kQuarter + kEighth, kTriad, 85, kShortHold);
  o[trkAccomp2].Hit(0, 0, kPad, 70, kRing);
  return o;
}

// Fill 3, back into variation 3: two beats of its groove, then a snare roll over the kick on
// beats 3 and 4, the bass climbing to the octave and the arpeggio running up.
CElementScore Fill3() {
  CElementScore o(elemFill3, kBeats, 1);
  o[trkDrum]
      .Hit(0, 0, {kKick}, 110, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 105, kDrumHit)
      .Hit(0, kQuarter + kEighth, {kKick}, 90, kDrumHit)
      .Hit(0, 2 * kQuarter, {kKick}, 105, kDrumHit)
      .Hit(0, 3 * kQuarter, {kKick}, 105, kDrumHit);
  SixteenthHats(o[trkDrum], 0, 2 * kQuarter, 75, 45);
  o[trkDrum].Roll(0, 2 * kQuarter, kSnare, 60, 110);
  o[trkPercussion].Hit(0, kQuarter + kEighth, {kOpenHat}, 65, kShortHold);
  o[trkBass].Line(0, 0, kEighth, {C2, C2, C3, C2, G2, A2, B2, C3}, 105, 85, kShortHold);
  o[trkAccomp1].Hit(0, kEighth, kHighTriad, 78, kStab).Hit(0, kQuarter + kEighth, kHighTriad, 78, kStab);
  for (uint32_t dwTick = 2 * kQuarter; dwTick < kBar; dwTick += kEighth) {
    o[trkAccomp1].Hit(0, dwTick, kHighTriad, static_cast<uint8_t>(70 + dwTick / kEighth * 3), kStab);
  }
  o[trkAccomp3]
      .Line(0, 0, kEighth, {C4, E4, G4, C5}, 70, 55, kShortHold)
      .Ramp(0, 2 * kQuarter, kSixteenth, {E4, G4, C5, E5, G4, C5, E5, G5}, 60, 95, kSixteenth - 16);
  return o;
}

// Fill 4, back into variation 4: the kick on every beat, a snare roll over the second half,
// the arpeggio rising two octaves and the stabs driving the last two beats.
CElementScore Fill4() {
  CElementScore o(elemFill4, kBeats, 1);
  o[trkDrum].Pulse(0, 0, kBar, kQuarter, kKick, 110, 110, kDrumHit).Hit(0, kQuarter, {kSnare}, 110, kDrumHit);
  SixteenthHats(o[trkDrum], 0, 2 * kQuarter, 80, 50);
  o[trkDrum].Roll(0, 2 * kQuarter, kSnare, 70, 120);
  o[trkPercussion].Pulse(0, kEighth, 2 * kQuarter, kQuarter, kPedalHat, 55, 55, kSixteenth);
  o[trkBass].Line(0, 0, kEighth, {C2, C3, C2, C3, G2, A2, B2, C3}, 105, 85, kShortHold);
  o[trkAccomp1].Hit(0, 0, kFullTriad, 85, kHold).Hit(0, kQuarter + kEighth, kFullTriad, 75, kShortHold);
  o[trkAccomp2].Hit(0, 0, kPad, 66, kRing);
  o[trkAccomp3].Ramp(0, 0, kSixteenth, {C4, E4, G4, C5, E4, G4, C5, E5, G4, C5, E5, G5, C5, E5, G5, C6}, 55, 90,
                     kSixteenth - 16);
  for (uint32_t dwTick = 2 * kQuarter; dwTick < kBar; dwTick += kEighth) {
    o[trkAccomp4].Hit(0, dwTick, kHighTriad, static_cast<uint8_t>(60 + dwTick / kEighth * 5), kStab);
  }
  return o;
}

// Ending 2: a bar of the full band stepping down to a snare roll, then the last chord held
// on every track over a kick, a snare and an open hi-hat.
CElementScore Ending2() {
  CElementScore o(elemEnding2, kBeats, 2);
  o[trkDrum]
      .Hit(0, 0, {kKick}, 110, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 105, kDrumHit)
      .Hit(0, kQuarter + kEighth, {kKick}, 90, kDrumHit)
      .Hit(0, 2 * kQuarter, {kKick}, 105, kDrumHit)
      .Pulse(0, 0, 3 * kQuarter, kEighth, kClosedHat, 80, 60, kHatHit);
  o[trkDrum].Roll(0, 3 * kQuarter, kSnare, 80, 115);
  o[trkPercussion].Hit(0, kQuarter, {kPedalHat}, 60, kSixteenth);
  o[trkBass].Line(0, 0, kQuarter, {C2, G2, A2, B2}, 100, 100, kHold);
  PushedChords(o[trkAccomp1], 0);
  o[trkAccomp2].Hit(0, 0, kPad, 66, kRing);
  o[trkAccomp3].Line(0, 0, kEighth, {C6, G5, E5, C5, G4, E4, C4, G3}, 66, 54, kShortHold);
  o[trkAccomp4].Hit(0, kQuarter + kEighth, kHighTriad, 85, kStab).Hit(0, 3 * kQuarter + kEighth, kHighTriad, 85, kStab);
  o[trkAccomp5].Line(0, 0, kQuarter, {C6, G5, E5, D5}, 80, 80, kHold);
  // The last chord, rolled up on the arpeggio.
  o[trkDrum].Hit(1, 0, {kKick, kSnare}, 120, kDrumHit).Hit(1, 0, {kOpenHat}, 100, kRing);
  o[trkBass].Hit(1, 0, {C2}, 110, kRing);
  o[trkAccomp1].Hit(1, 0, kFullTriad, 95, kRing);
  o[trkAccomp2].Hit(1, 0, kPad, 75, kRing);
  o[trkAccomp3].Line(1, 0, kSixteenth / 2, {C4, E4, G4, C5}, 80, 75, kBar - kQuarter);
  o[trkAccomp4].Hit(1, 0, kHighTriad, 95, kRing);
  o[trkAccomp5].Hit(1, 0, {C5}, 85, kRing);
  return o;
}

}  // namespace

void AddPopElements(CStyleBuilder& rBuilder) {
  for (const CElementScore& rkScore : {Variation2(), Variation3(), Variation4(), Intro2(), Fill2(), Fill3(), Fill4(), Ending2()}) {
    AddScoredElement(rBuilder, rkScore);
  }
}

}  // namespace stylefix
