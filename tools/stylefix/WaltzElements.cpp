// The elements Fixture Waltz adds beside variation 1: three more variations, each fuller
// than the one before (the oom-pah-pah with a side stick, then a pad, then an arpeggio and a
// walking bass), two intros, a fill into each variation and two endings.
#include "stylefix/ElementScore.h"

namespace stylefix {

namespace {

using namespace drum;
using namespace pitch;

constexpr uint8_t kBeats = 3;
constexpr uint32_t kBar = kBeats * kQuarter;
constexpr uint32_t kHalfHold = 2 * kQuarter - 24;
constexpr uint32_t kRing = kBar - kSixteenth;   // held to the end of its bar

const Keys kArpeggio = {C4, E4, G4, C5, G4, E4};  // a bar of eighths, up and down

// The "pah-pah": the chord on beats 2 and 3.
void PahPah(CTrackScore& rChords, uint32_t dwBar, uint8_t byVelocity) {
  rChords.Hit(dwBar, kQuarter, kTriad, byVelocity, kHold - 60).Hit(dwBar, 2 * kQuarter, kTriad, byVelocity - 5, kHold - 60);
}

// The last chord of an ending on the downbeat of bar 1, over a kick and an open hi-hat.
void LastChord(CElementScore& ro, uint8_t byVelocity) {
  ro[trkDrum].Hit(1, 0, {kKick}, 120, kDrumHit).Hit(1, 0, {kOpenHat}, 90, kRing);
  ro[trkBass].Hit(1, 0, {C2}, 105, kRing);
  ro[trkAccomp1].Hit(1, 0, kFullTriad, byVelocity, kRing);
}

// Variation 2: the oom-pah-pah: the bass on the downbeat, root and fifth bar by bar, with a
// pickup on beat 3; the chords and a side stick on beats 2 and 3, the kick on 1 under soft
// eighth hi-hats.
CElementScore Variation2() {
  CElementScore o(elemVariation2, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    o[trkDrum].Hit(b, 0, {kKick}, 105, kDrumHit).Pulse(b, 0, kBar, kEighth, kClosedHat, 55, 40, kHatHit);
    o[trkPercussion].Hit(b, kQuarter, {kSideStick}, 70, kSixteenth).Hit(b, 2 * kQuarter, {kSideStick}, 65, kSixteenth);
    o[trkBass].Hit(b, 0, {b == 0 ? C2 : G1}, 100, kHold).Hit(b, 2 * kQuarter, {b == 0 ? E2 : B1}, 85, kShortHold);
    PahPah(o[trkAccomp1], b, 72);
  }
  return o;
}

// Variation 3: a pad held through each bar, soft snares on 2 and 3, the bass on root and
// fifth, and an open hi-hat lifting into the next bar.
CElementScore Variation3() {
  CElementScore o(elemVariation3, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    o[trkDrum]
        .Hit(b, 0, {kKick}, 110, kDrumHit)
        .Hit(b, kQuarter, {kSnare}, 55, kDrumHit)
        .Hit(b, 2 * kQuarter, {kSnare}, 55, kDrumHit)
        .Pulse(b, 0, kBar, kEighth, kClosedHat, 60, 40, kHatHit);
    o[trkPercussion].Hit(b, 2 * kQuarter + kEighth, {kOpenHat}, 55, kShortHold);
    o[trkBass].Hit(b, 0, {b == 0 ? C2 : G1}, 105, kHalfHold).Hit(b, 2 * kQuarter, {b == 0 ? G2 : E2}, 90, kHold);
    PahPah(o[trkAccomp1], b, 75);
    o[trkAccomp2].Hit(b, 0, kPad, 60, kRing);
  }
  return o;
}

// Variation 4, the fullest: the arpeggio in eighths over the pad, the bass walking on every
// beat, the snare and a pedal hi-hat on 2 and 3, an open hi-hat ending the phrase.
CElementScore Variation4() {
  CElementScore o(elemVariation4, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    const bool bLast = b == 1;
    o[trkDrum]
        .Hit(b, 0, {kKick}, 110, kDrumHit)
        .Hit(b, kQuarter, {kSnare}, 70, kDrumHit)
        .Hit(b, 2 * kQuarter, {kSnare}, 70, kDrumHit)
        .Pulse(b, 0, bLast ? kBar - kEighth : kBar, kEighth, kClosedHat, 70, 45, kHatHit);
    if (bLast) o[trkDrum].Hit(b, kBar - kEighth, {kOpenHat}, 65, kEighth);
    o[trkPercussion].Hit(b, kQuarter, {kPedalHat}, 55, kSixteenth).Hit(b, 2 * kQuarter, {kPedalHat}, 55, kSixteenth);
    o[trkBass].Line(b, 0, kQuarter, bLast ? Keys{G2, E2, D2} : Keys{C2, E2, G2}, 100, 100, kHold);
    PahPah(o[trkAccomp1], b, 80);
    o[trkAccomp2].Hit(b, 0, kPad, 56, kRing);
    o[trkAccomp3].Line(b, 0, kEighth, kArpeggio, 66, 52, kShortHold);
  }
  return o;
}

// Intro 1: one bar that sets the waltz going: the kick, the bass and the chord on the
// downbeat, hi-hats, and a snare roll on beat 3 into the variation.
CElementScore Intro1() {
  CElementScore o(elemIntro1, kBeats, 1);
  o[trkDrum].Hit(0, 0, {kKick}, 105, kDrumHit).Pulse(0, 0, 2 * kQuarter, kQuarter, kClosedHat, 60, 60, kHatHit);
  o[trkDrum].Roll(0, 2 * kQuarter, kSnare, 70, 100);
  o[trkBass].Hit(0, 0, {C2}, 100, kHalfHold);
  o[trkAccomp1].Hit(0, 0, kTriad, 75, kRing);
  return o;
}

// Intro 2: pad, arpeggio and a bell line over the held root; in its second bar the kick, a
// hi-hat and a snare roll lead into the variation.
CElementScore Intro2() {
  CElementScore o(elemIntro2, kBeats, 2);
  for (uint32_t b = 0; b < 2; ++b) {
    o[trkAccomp2].Hit(b, 0, kPad, 58, kRing);
    o[trkAccomp3].Line(b, 0, kEighth, kArpeggio, 55, 45, kShortHold);
  }
  o[trkAccomp5]
      .Hit(0, 0, {E5}, 80, kHalfHold)
      .Hit(0, 2 * kQuarter, {G5}, 75, kHold)
      .Hit(1, 0, {C6}, 85, kHalfHold)
      .Hit(1, 2 * kQuarter, {G5}, 75, kHold);
  o[trkBass].Hit(0, 0, {C2}, 85, kRing).Hit(1, 0, {G2}, 90, kHalfHold).Hit(1, 2 * kQuarter, {B2}, 85, kHold);
  o[trkDrum].Hit(1, 0, {kKick}, 100, kDrumHit).Hit(1, kQuarter, {kClosedHat}, 60, kHatHit);
  o[trkDrum].Roll(1, 2 * kQuarter, kSnare, 65, 95);
  return o;
}

// Fill 1, back into variation 1: the kick and the snare on 1 and 2 and a snare roll on 3;
// the bass steps from root to fifth.
CElementScore Fill1() {
  CElementScore o(elemFill1, kBeats, 1);
  o[trkDrum]
      .Hit(0, 0, {kKick}, 110, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 100, kDrumHit)
      .Pulse(0, 0, 2 * kQuarter, kEighth, kClosedHat, 80, 60, kHatHit);
  o[trkDrum].Roll(0, 2 * kQuarter, kSnare, 80, 110);
  o[trkBass].Hit(0, 0, {C2}, 105, kHold).Hit(0, 2 * kQuarter, {G2}, 90, kHold);
  o[trkAccomp1].Hit(0, 0, kTriad, 90, kHalfHold);
  return o;
}

// Fill 2, back into variation 2: the side stick answered by snares, the bass walking up
// root, third and fifth.
CElementScore Fill2() {
  CElementScore o(elemFill2, kBeats, 1);
  o[trkDrum].Hit(0, 0, {kKick}, 105, kDrumHit).Hit(0, kQuarter + kEighth, {kSnare}, 70, kDrumHit);
  o[trkDrum].Roll(0, 2 * kQuarter, kSnare, 75, 105);
  o[trkPercussion].Hit(0, kQuarter, {kSideStick}, 70, kSixteenth);
  o[trkBass].Line(0, 0, kQuarter, {C2, E2, G2}, 100, 100, kHold);
  PahPah(o[trkAccomp1], 0, 75);
  return o;
}

// Fill 3, back into variation 3: a snare roll from beat 2 over the held pad, the bass
// climbing to the leading note.
CElementScore Fill3() {
  CElementScore o(elemFill3, kBeats, 1);
  o[trkDrum].Hit(0, 0, {kKick}, 110, kDrumHit).Hit(0, 2 * kQuarter, {kKick}, 95, kDrumHit);
  o[trkDrum].Roll(0, kQuarter, kSnare, 55, 105);
  o[trkBass].Line(0, 0, kQuarter, {C2, G2}, 105, 95, kHold).Line(0, 2 * kQuarter, kEighth, {A2, B2}, 95, 90, kShortHold);
  PahPah(o[trkAccomp1], 0, 75);
  o[trkAccomp2].Hit(0, 0, kPad, 62, kRing);
  return o;
}

// Fill 4, back into variation 4: the kick on every beat, the snare on 2 and a roll on 3, the
// bass in eighths and the arpeggio running up in sixteenths.
CElementScore Fill4() {
  CElementScore o(elemFill4, kBeats, 1);
  o[trkDrum]
      .Pulse(0, 0, kBar, kQuarter, kKick, 110, 110, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 105, kDrumHit)
      .Pulse(0, 0, kQuarter, kEighth, kClosedHat, 80, 60, kHatHit);
  o[trkDrum].Roll(0, 2 * kQuarter, kSnare, 75, 115);
  o[trkPercussion].Hit(0, kQuarter, {kPedalHat}, 55, kSixteenth);
  o[trkBass].Line(0, 0, kEighth, {C2, E2, G2, A2, B2, C3}, 100, 85, kShortHold);
  o[trkAccomp1]
      .Hit(0, kQuarter, kTriad, 80, kHold - 60)
      .Hit(0, 2 * kQuarter, kTriad, 85, kShortHold)
      .Hit(0, 2 * kQuarter + kEighth, kTriad, 90, kShortHold);
  o[trkAccomp2].Hit(0, 0, kPad, 62, kRing);
  o[trkAccomp3].Ramp(0, 0, kSixteenth, {C4, E4, G4, C5, E4, G4, C5, E5, G4, C5, E5, G5}, 55, 90, kSixteenth - 16);
  return o;
}

// Ending 1: a bar of oom-pah-pah, then the last chord.
CElementScore Ending1() {
  CElementScore o(elemEnding1, kBeats, 2);
  o[trkDrum]
      .Hit(0, 0, {kKick}, 105, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 60, kDrumHit)
      .Hit(0, 2 * kQuarter, {kSnare}, 60, kDrumHit)
      .Pulse(0, 0, kBar, kQuarter, kClosedHat, 55, 55, kHatHit);
  o[trkBass].Hit(0, 0, {C2}, 100, kHold).Hit(0, 2 * kQuarter, {G2}, 90, kHold);
  PahPah(o[trkAccomp1], 0, 75);
  LastChord(o, 90);
  return o;
}

// Ending 2: the bell line steps down while the bass climbs from the root to the leading
// note, then the last chord is held on every track, rolled up on the arpeggio.
CElementScore Ending2() {
  CElementScore o(elemEnding2, kBeats, 2);
  o[trkDrum]
      .Hit(0, 0, {kKick}, 105, kDrumHit)
      .Hit(0, kQuarter, {kSnare}, 60, kDrumHit)
      .Hit(0, 2 * kQuarter, {kSnare}, 60, kDrumHit)
      .Pulse(0, 0, kBar, kEighth, kClosedHat, 60, 45, kHatHit);
  o[trkBass].Line(0, 0, kQuarter, {C2, A2, B2}, 95, 95, kHold);
  PahPah(o[trkAccomp1], 0, 78);
  o[trkAccomp2].Hit(0, 0, kPad, 60, kRing);
  o[trkAccomp3].Line(0, 0, kEighth, {C6, G5, E5, C5, G4, E4}, 62, 50, kShortHold);
  o[trkAccomp5].Line(0, 0, kQuarter, {G5, E5, D5}, 80, 80, kHold);
  LastChord(o, 88);
  o[trkDrum].Hit(1, 0, {kSnare}, 110, kDrumHit);
  o[trkAccomp2].Hit(1, 0, kPad, 70, kRing);
  o[trkAccomp3].Line(1, 0, kSixteenth / 2, {C4, E4, G4, C5}, 78, 72, kBar - kQuarter);
  o[trkAccomp5].Hit(1, 0, {C5}, 85, kRing);
  return o;
}

}  // namespace

void AddWaltzElements(CStyleBuilder& rBuilder) {
  for (const CElementScore& rkScore : {Variation2(), Variation3(), Variation4(), Intro1(), Intro2(), Fill1(), Fill2(),
                                       Fill3(), Fill4(), Ending1(), Ending2()}) {
    AddScoredElement(rBuilder, rkScore);
  }
}

}  // namespace stylefix
