// The demo board's 40 effect variations, each packed where its effect's class reads it.
// Every field of a class's layout is written, the unused ones with their neutral value:
// DMod sources 0, DMod amounts 0 of their signed range (no modulation), the EQ trims at
// 0 dB, the BPM at 39 (the system tempo). Times, levels and gains are the effect's own
// units as the layout holds them; the comments give what they sound as.
#include "fxfix/FxPacked.h"
#include "fxfix/FxVariationFile.h"

namespace fxfix {
namespace {

using Bytes = std::array<uint8_t, 16>;

// Reverbs 52 to 55: the time in tenths of a second, the high damping as 100 minus its place
// on the class's range in percent, the pre-delay in ms and its thru share, the EQ trim as
// 0..100 of -24..0 dB, the shelves in dB, the dry/wet in percent.
Bytes Reverb(int tenths, int dampPercent, int preDelayMs, int dryWet) {
  return CPacked()
      .byte(0, tenths).byte(1, 100 - dampPercent).byte(2, preDelayMs).byte(3, 0)
      .byte(6, 100).byte(7, 0).byte(8, 0)
      .byte(9, dryWet).byte(10, 0).byte(11, 0)
      .bytes();
}

// Reverbs with early reflections, 56 and 57: as the reverbs, the time at most 3 s, and the
// reflections' and the tail's levels in percent at bytes 4 and 5.
Bytes ReverbEr(int tenths, int dampPercent, int preDelayMs, int erLevel, int tailLevel, int dryWet) {
  return CPacked()
      .byte(0, tenths).byte(1, 100 - dampPercent).byte(2, preDelayMs).byte(3, 0)
      .byte(4, erLevel).byte(5, tailLevel)
      .byte(6, 100).byte(7, 0).byte(8, 0)
      .byte(9, dryWet).byte(10, 0).byte(11, 0)
      .bytes();
}

// Stereo chorus, 16: the LFO rate step (0.02 Hz a step up to 100), the left and right
// pre-delays as delay-time steps (0.1 ms below 100), the depth in percent, the dry/wet on
// -100..100, the right channel's LFO phase in 10-degree steps and the sine shape.
Bytes Chorus(int rateStep, int preLeft, int preRight, int depth, int dryWet, int phaseDegrees, bool sine) {
  return CPacked()
      .byte(0, rateStep).byte(1, 0).byte(2, preLeft).byte(3, preRight).byte(4, depth).byte(5, 0)
      .byte(6, 0)                                   // high shelf, 0.5 dB steps
      .byte(7, dryWet).byte(8, 0).byte(9, 0)
      .bits(10, 0xfc, 2, 0)                         // low shelf, 0.5 dB steps
      .word(10, 0x3e0, 5, 0).bits(11, 0x1f, 0, 0)   // DMod 1 and DMod 0 sources
      .bits(12, 0x7e, 1, phaseDegrees / 10).flag(12, 0x01, sine)
      .bits(13, 0xfe, 1, 100).flag(13, 0x01, false)  // EQ trim 0 dB; free-running
      .byte(14, 39).bits(15, 0x78, 3, 3).bits(15, 0x07, 0, 6)  // 4 quarter notes if synced
      .bytes();
}

// The amp EQ of the chains 65 and 79, bytes 0 to 7: low shelf 100 Hz +6 dB, mid 1 at
// 3.35 kHz +3 dB (Q 0.9), mid 2 at 10.9 kHz -12 dB (Q 5.2); the drive and the distortion
// level, and the dry/wet in percent.
CPacked& DriveEqOf65(CPacked& p, int drive, int level, int dryWet) {
  return p.bits(0, 0xfe, 1, dryWet)
      .word(0, 0x1f8, 3, 6).word(1, 0x7e0, 5, 4)    // low gain dB; low cutoff 20 + 20 f Hz
      .word(2, 0x1f80, 7, level).bits(3, 0x7f, 0, drive - 2)
      .bits(4, 0xfc, 2, 3).word(4, 0x3c0, 6, 1).bits(5, 0x3f, 0, 20)  // mid 1: dB, Q 4 f, (f + 1) / 63
      .bits(6, 0xfc, 2, -12).word(6, 0x3c0, 6, 9).bits(7, 0x3f, 0, 46);  // mid 2: dB, Q, f / 55
}

// The amp EQ of the chains 80 and 82 at the same voicing; mid 2's Q sits at byte 13 (80) or
// 15 (82), and the cutoff ranges of the two classes differ, hence the mid fields.
CPacked& DriveEqOf80(CPacked& p, int drive, int level, int mid1, int mid2, int mid2QByte) {
  return p.bits(0, 0xfc, 2, mid1).word(0, 0x3f0, 4, 6).word(1, 0xfc0, 6, 4)
      .bits(2, 0x3f, 0, level).bits(3, 0xfe, 1, drive - 2).flag(3, 0x01, false)
      .bits(7, 0x3f, 0, -12).bits(8, 0xfc, 2, mid2).word(8, 0x3f0, 4, 3).bits(9, 0x0f, 0, 1)
      .bits(mid2QByte, 0x0f, 0, 9);
}

// The chain compressor's trim at 0 dB and its flat shelves, three bytes from `at` (64, 69).
CPacked& FlatTrimAndShelves(CPacked& p, int at) {
  return p.byte(at, 100).byte(at + 1, 0).byte(at + 2, 0);
}

// Early reflections, 41: type 0, 80 ms of reflections (30 + byte 1) after a 10 ms pre-delay,
// trim 0 dB, flat shelves.
Bytes EarlyReflection() {
  return CPacked()
      .byte(0, 0).byte(1, 50).byte(2, 10).byte(3, 100).byte(4, 0).byte(5, 0)
      .byte(6, 60).byte(7, 0).byte(8, 0)
      .bytes();
}

// Split chorus, 17: the highs above about 540 Hz (split point 20) chorused at 0.8 Hz, 50 %
// depth and 10 ms; the lows at 80 %, the highs at 60 %; no feedback.
Bytes SplitChorus() {
  return CPacked()
      .bits(0, 0xfe, 1, 0).word(0, 0x1fc, 2, 20)     // damping off (100 - 100 %); split point
      .word(1, 0x3f8, 3, 50).word(2, 0x7c0, 6, 0)    // depth; DMod 0 source
      .bits(3, 0x3e, 1, 4).flag(3, 0x01, false)      // phase 80 degrees in 20-degree steps; triangle
      .byte(4, 0).bits(5, 0xf8, 3, 0)
      .word(5, 0x7f0, 4, 60).word(6, 0xfe0, 5, 80)   // high and low levels
      .bits(7, 0x1f, 0, 0).byte(8, 40).byte(9, 0)     // rate step
      .byte(10, 100).byte(11, 0).byte(12, 0)          // pre-delay step (10 ms); feedback
      .bits(13, 0xfe, 1, 80).flag(13, 0x01, false)   // dry/wet
      .byte(14, 39).bits(15, 0x78, 3, 0).bits(15, 0x07, 0, 6)
      .bytes();
}

// Four-tap chorus, 18: taps of 9, 13, 17 and 21 ms (stored + 1) at full level, swept at
// 0.6 Hz by 1.1 to 1.4 ms, spread evenly to both sides (pans -4, 4, -2, 2 of -6..6), no
// feedback.
Bytes FourTapChorus() {
  return CPacked()
      .byte(0, 0).byte(1, 0).byte(2, 0)
      .bits(3, 0xf0, 4, -4).bits(3, 0x0f, 0, 2)      // pans of taps 1 and 4
      .bits(4, 0xf0, 4, 4).bits(4, 0x0f, 0, -2)      // taps 2 and 3
      .word(5, 0x3f80, 7, 100)                        // dry/wet
      .bits(6, 0x7c, 2, 0).word(6, 0x3e0, 5, 30)     // DMod sources; tap 2 level of 30
      .bits(7, 0x1f, 0, 30).bits(8, 0xf8, 3, 30)     // tap 3 and tap 1 levels
      .word(8, 0x7f0, 4, 13).word(9, 0xf80, 7, 8)    // tap 2 time; its depth of 30
      .bits(10, 0x7c, 2, 6).word(10, 0x3e0, 5, 6)    // tap 3 and tap 1 depths
      .bits(11, 0x1f, 0, 8).bits(12, 0xf8, 3, 30)    // tap 4 depth and level
      .word(12, 0x7e0, 5, 30)                         // rate step + 1
      .word(13, 0x1fc0, 6, 17).word(14, 0x3f80, 7, 9).bits(15, 0x7f, 0, 21)  // tap 3, 1, 4 times
      .bytes();
}

// Ensemble, 19: speed 40 (its LFOs at 0.2 and 4.7 Hz), depth 40 %, shimmer 40 %.
Bytes Ensemble() {
  return CPacked()
      .byte(0, 40).byte(1, 0).byte(2, 0).byte(3, 40).byte(4, 0).byte(5, 0).byte(6, 40)
      .byte(7, 100).byte(8, 0).byte(9, 0)
      .bytes();
}

// Flanger, 20: swept from 0.5 ms over 2.9 ms (depth 60 %) at 0.4 Hz, 50 % feedback.
Bytes Flanger() {
  return CPacked()
      .byte(0, 5).byte(1, 0).byte(2, 20).byte(3, 0).byte(4, 0).byte(5, 60).byte(6, 50)
      .byte(7, 0)                                     // damping off (100 - 100 %)
      .byte(9, 100).byte(10, 0).byte(11, 0)
      .bits(12, 0x7e, 1, 9).flag(12, 0x01, false)    // phase 90 degrees; triangle
      .byte(13, 0).byte(14, 39).bits(15, 0x78, 3, 0).bits(15, 0x07, 0, 6)
      .bytes();
}

// Phaser, 23: manual 90 %, depth 40 %, 0.5 Hz, 40 % feedback.
Bytes Phaser() {
  return CPacked()
      .byte(0, 0).byte(1, 25).byte(2, 0).byte(3, 0).byte(4, 90).byte(5, 40).byte(6, 0)
      .byte(7, 0).byte(8, 40).byte(9, 100).byte(10, 0).byte(11, 0)
      .bits(12, 0x7e, 1, 9).flag(12, 0x01, false)    // phase 90 degrees; triangle
      .bits(13, 0xfe, 1, 0).flag(13, 0x01, false)    // damping off
      .byte(14, 39).bits(15, 0x78, 3, 0).bits(15, 0x07, 0, 6)
      .bytes();
}

// Pitch shifter, 39: 10 cents up without swing, the pan in the middle (50 of 0..100).
Bytes PitchShift() {
  return CPacked()
      .byte(0, 10).byte(1, 0).byte(2, 25).byte(3, 0).byte(4, 0).byte(5, 0).byte(6, 0)
      .byte(7, 0).byte(8, 50).byte(9, 100).byte(10, 0).byte(11, 0)
      .flag(13, 0x01, false).byte(14, 39).bits(15, 0x78, 3, 0).bits(15, 0x07, 0, 6)
      .bytes();
}

// Rotary speaker, 40: slow and running, at the class's accelerations and ratios of 100 %; the
// modulation wheel (DMod source 9) makes it fast while it stands above the middle.
Bytes Rotary() {
  return CPacked()
      .flag(0, 0x08, true).flag(0, 0x04, true).flag(0, 0x02, false).flag(0, 0x01, false)
      .byte(1, 50).byte(2, 100).byte(3, 52).byte(4, 100)  // rotor, horn: acceleration, ratio
      .byte(5, 50).byte(6, 50).byte(7, 50).byte(8, 100)   // balance, distance, mic speed; dry/wet
      .byte(9, 0).byte(10, 0).byte(11, 9).byte(12, 0).byte(13, 0)
      .bytes();
}

// L/C/R delay, 43: left 375 ms, centre 500 ms, right 250 ms (in ms), the centre feeding back
// 30 % damped above 8 kHz.
Bytes LcrDelay() {
  return CPacked()
      .byte(0, 30).word(1, 0xfff0, 4, 500).word(2, 0xfff, 0, 375).byte(4, 0)
      .word(5, 0xfff0, 4, 250).word(6, 0xfc0, 6, 30).bits(7, 0x3f, 0, 35)  // levels of 50
      .byte(8, 0).bits(9, 0xfc, 2, 50).word(9, 0x3f8, 3, 60)  // spread; damping 100 - 40 %
      .word(10, 0x7c0, 6, 0).bits(11, 0x3f, 0, 35).byte(12, 0)
      .bits(13, 0xf8, 3, 0).word(13, 0x7f0, 4, 100).word(14, 0xf80, 7, 0)  // dry/wet
      .bits(15, 0x7f, 0, 0)                            // low damping 1 Hz
      .bytes();
}

// Stereo delay, 44: left 400 ms, right 300 ms (in tenths of a millisecond), each line
// feeding back into itself 30 %, damped above 8 kHz.
Bytes StereoDelay() {
  return CPacked()
      .byte(0, 30).byte(1, 30).byte(2, 0).byte(3, 0).byte(4, 0).byte(5, 0)
      .word(6, 0xf80, 7, 0).bits(7, 0x7f, 0, 0)      // DMod 2 source; low damping 1 Hz
      .flag(8, 0x80, false).bits(8, 0x7c, 2, 0).word(8, 0x3e0, 5, 0)  // stereo, not cross
      .word(9, 0x1fc0, 6, 60).word(10, 0x3f80, 7, 50)  // damping 100 - 40 %; spread
      .bits(11, 0x7f, 0, 70).triple(12, 0xfffc0, 6, 3000).word(14, 0x3fff, 0, 4000)
      .bytes();
}

// Two-tap delay, 45: taps at 250 ms (60 %) and 500 ms (in tenths of a millisecond), 35 %
// feedback damped above 8 kHz.
Bytes TwoTapDelay() {
  return CPacked()
      .byte(0, 35).byte(1, 0).byte(2, 100).byte(3, 0).byte(4, 0).byte(5, 0)  // spread 100
      .bits(6, 0x0c, 2, 0).word(6, 0x3e0, 5, 0).bits(7, 0x1f, 0, 0)  // mode 0
      .bits(8, 0xf8, 3, 0).word(8, 0x7f0, 4, 60)     // tap 1 level
      .word(9, 0xfe0, 5, 70).word(10, 0x1fff, 0, 2500)  // dry/wet; tap 1 time
      .bits(12, 0xf8, 3, 0).word(12, 0x7f0, 4, 0)    // low damping 1 Hz
      .word(13, 0xfe0, 5, 60).word(14, 0x1fff, 0, 5000)
      .bytes();
}

// Tempo L/C/R delay, 49: left an eighth, centre a quarter, right three sixteenths of the
// system tempo; note values stored as index - 2, multiples as times - 1; the rest as 43.
Bytes TempoDelay() {
  return CPacked()
      .byte(0, 30).flag(1, 0x04, false).flag(1, 0x02, false)
      .word(1, 0x1e0, 5, 2).bits(2, 0x1e, 1, 0)      // right and centre multiples
      .word(2, 0x1c0, 6, 0).bits(3, 0x38, 3, 4).bits(3, 0x07, 0, 2)  // right, centre, left notes
      .byte(4, 0).byte(5, 39).bits(6, 0xf0, 4, 0)     // BPM; left multiple
      .word(6, 0xfc0, 6, 30).bits(7, 0x3f, 0, 35).byte(8, 0)  // centre and left levels of 50
      .bits(9, 0xfc, 2, 50).word(9, 0x3f8, 3, 60)     // spread; damping 100 - 40 %
      .word(10, 0x7c0, 6, 0).bits(11, 0x3f, 0, 35).byte(12, 0)  // right level
      .bits(13, 0xf8, 3, 0).word(13, 0x7f0, 4, 100).word(14, 0xf80, 7, 0)  // dry/wet
      .bits(15, 0x7f, 0, 0)
      .bytes();
}

// Tempo stereo delay, 50: left three sixteenths, right a quarter of the system tempo, 30 %
// feedback each, damped above 8 kHz.
Bytes TempoStereoDelay() {
  return CPacked()
      .byte(0, 30).byte(1, 30).byte(2, 0).byte(3, 0).byte(4, 39)
      .bits(5, 0x78, 3, 2).bits(5, 0x07, 0, 0)       // left: 3 x sixteenth
      .bits(6, 0x78, 3, 0).bits(6, 0x07, 0, 4)       // right: 1 x quarter
      .byte(7, 0).byte(8, 0).bits(9, 0x7f, 0, 70)     // input DMod depth; dry/wet
      .word(10, 0xff80, 7, 0).bits(11, 0x7f, 0, 60)  // left adjustment; damping 100 - 40 %
      .word(12, 0xff80, 7, 0).bits(13, 0x7f, 0, 0)   // right adjustment; low damping 1 Hz
      .bits(14, 0x7c, 2, 0).word(14, 0x3e0, 5, 0).bits(15, 0x1f, 0, 0)
      .bytes();
}

// Amp simulator, 1: the type (0 clean, 1 crunch), fully wet.
Bytes Amp(int type) { return CPacked().byte(0, type).byte(1, 100).byte(2, 0).byte(3, 0).bytes(); }

// Compressor, 2: sensitivity 50 (stored - 2), attack 5 ms, output level 40 %.
Bytes Compressor() {
  return CPacked()
      .byte(0, 0).byte(1, 48).byte(2, 0).byte(3, 100).byte(4, 0).byte(5, 0).byte(6, 40)
      .byte(7, 0).byte(8, 0).byte(9, 100).byte(10, 0).byte(11, 0)
      .bytes();
}

// Limiter, 3: 20:1 above -12 dB, attack 5 ms, release 100 ms, no gain adjustment; the
// side-chain EQ (1 kHz, Q 1, 0 dB) left out.
Bytes Limiter() {
  return CPacked()
      .flag(0, 0x08, false).flag(0, 0x04, false).bits(0, 0x03, 0, 0)
      .byte(1, 100).byte(2, -12).byte(3, 0).byte(4, 1).byte(5, 0).byte(6, 0).byte(7, 0)
      .byte(8, 15).byte(9, 5).byte(10, 0).byte(11, 100).byte(12, 0).byte(13, 0)
      .bytes();
}

// Overdrive, 6: drive 60 %, the distortion level at its top (50), the class's amp EQ (low
// 100 Hz +6 dB, mid 1 3.4 kHz +3 dB Q 1, mid 2 11 kHz -12 dB Q 5), the speaker on, the wah off.
Bytes Overdrive() {
  return CPacked()
      .bits(0, 0xfc, 2, 21)                           // mid 1: 300 + 9700 (f - 1) / 62 Hz
      .word(0, 0x3f0, 4, 6).word(1, 0xfc0, 6, 4)      // low gain dB; low 20 + 20 f Hz
      .word(2, 0x3f80, 7, 50).bits(3, 0x1e, 1, 5).flag(3, 0x01, true)  // level; pre-low-cut Hz
      .bits(4, 0xfe, 1, 100).flag(4, 0x01, true)     // dry/wet; speaker on
      .bits(5, 0xfc, 2, 35).word(5, 0x3f0, 4, 46)    // mid 2: Q value, 500 + 12500 f / 55 Hz
      .word(6, 0xfc0, 6, 3).bits(7, 0x3f, 0, 5)      // mid 1: dB, Q value
      .bits(8, 0xf8, 3, 0).word(8, 0x7e0, 5, -12).bits(9, 0x1f, 0, 0)  // mid 2 dB
      .bits(10, 0xf8, 3, 10).word(10, 0x7c0, 6, 0)   // wah sweep range; pedal source
      .bits(11, 0x3e, 1, 0).flag(11, 0x01, false)    // wah switch source; wah off
      .bits(12, 0x7e, 1, 0).flag(12, 0x01, false)    // direct mix; normal gain
      .byte(13, 60).byte(14, 0).byte(15, 0)
      .bytes();
}

// Four-band parametric EQ, 7: low shelf 100 Hz +3 dB, 1 kHz -4 dB and 3 kHz +4 dB at Q 1.5,
// high shelf 10 kHz +2 dB; gains in 0.5 dB steps, Q as 0.5 + f / 10.
Bytes ParamEq() {
  return CPacked()
      .bits(0, 0xfe, 1, 6).word(0, 0x1fc, 2, 5)      // band 1 gain, Q
      .word(1, 0x3f0, 4, 0).word(2, 0xf80, 7, 0)     // DMod 0 amount, source
      .bits(3, 0x7f, 0, 100)                          // trim 0 dB
      .bits(4, 0xf8, 3, 0).word(4, 0x7f0, 4, 27)     // band 3 at 300 + 100 f Hz
      .word(5, 0xfe0, 5, -8).word(6, 0x1fc0, 6, 10)  // band 2 gain, Q
      .bits(7, 0x3f, 0, 4).byte(8, 19)                // band 1 at 20 + 20 f, band 2 at 50 + 50 f Hz
      .bits(9, 0xfe, 1, 10).flag(9, 0x01, true)      // band 3 Q; band 1 a low shelf
      .bits(10, 0xfe, 1, 8).flag(10, 0x01, true)     // band 3 gain; band 4 a high shelf
      .byte(11, 95).byte(12, 5).byte(13, 4)           // band 4 at 500 + 100 f Hz, Q, gain
      .byte(14, 100).byte(15, 0)
      .bytes();
}

// Graphic EQ, 8: band layout 5 (120 Hz .. 8 kHz) at +3, +1.5, 0, -3, 0, +1.5, +3 dB.
Bytes GraphicEq() {
  return CPacked()
      .byte(0, 5).byte(1, 100).byte(2, 6).byte(3, 3).byte(4, 0).byte(5, -6)
      .byte(6, 0).byte(7, 3).byte(8, 6).byte(9, 100).byte(10, 0).byte(11, 0)
      .bytes();
}

// Exciter, 11: blend 10 % at the exciter point 20 (about +5 dB around 8 kHz), the enhancer
// off (depth 0, its delays at the class's defaults), the shelves flat.
Bytes Exciter() {
  return CPacked()
      .byte(0, 10).byte(1, 0).byte(2, 20).byte(3, 0).byte(4, 82).byte(5, 100).byte(6, 0).byte(7, 0)
      .bits(8, 0x7f, 0, 100).word(9, 0x1fc, 2, 0)    // trim 0 dB; enhancer depth
      .word(10, 0x3e0, 5, 0).bits(11, 0x1f, 0, 0).bits(12, 0x7c, 2, 0)  // DMod sources
      .word(12, 0x3f8, 3, 100)                        // dry/wet
      .word(13, 0x7f0, 4, 0).word(14, 0xfe0, 5, 0)   // high and low shelf, 0.5 dB steps
      .bits(15, 0x1f, 0, 0)
      .bytes();
}

// EQ + chorus, 60: a gentle EQ (100 Hz -2 dB, 3 kHz +2 dB, Q 1), then a chorus of 7 ms
// swept 40 % at 0.6 Hz, added to the equalised signal at 0.75 each.
Bytes EqChorus() {
  return CPacked()
      .bits(0, 0xfc, 2, -2).word(0, 0x3c0, 6, 3).bits(1, 0x3f, 0, 4)  // band 1: dB, Q step, 20 + 20 f Hz
      .bits(2, 0xfc, 2, 0).word(2, 0x3c0, 6, 3).bits(3, 0x3f, 0, 19)  // band 2 at 1 kHz
      .bits(4, 0xfc, 2, 2).word(4, 0x3c0, 6, 3).bits(5, 0x3f, 0, 27)  // band 3 at 3 kHz
      .bits(6, 0xfc, 2, 0).word(6, 0x3c0, 6, 3).bits(7, 0x3f, 0, 27)  // band 4 near 8 kHz
      .bits(8, 0xf8, 3, 0).word(8, 0x7f0, 4, 0)      // feedback, halved
      .word(9, 0xfc0, 6, 20).word(10, 0x3f80, 7, 70)  // depth, halved; delay step (7 ms)
      .bits(11, 0x7f, 0, 100)                         // trim 0 dB
      .bits(12, 0xfe, 1, 25).flag(12, 0x01, false)   // chorus share, halved; triangle
      .bits(13, 0xfe, 1, 100).flag(13, 0x01, true)   // dry/wet; the tap added
      .byte(14, 28).byte(15, 0)                       // rate step - 2
      .bytes();
}

// Compressor + amp, 64: the compressor (sensitivity 50, attack 5 ms, level 70 %), then the
// amp of type 1.
Bytes CompAmp() {
  CPacked p;
  p.byte(0, 0).flag(1, 0x80, true).bits(1, 0x7f, 0, 70)  // compressor first; its level
      .bits(2, 0xc0, 6, 1).word(2, 0x3f80, 7, 0).bits(3, 0x7f, 0, 48)  // amp type; attack, sensitivity
      .word(6, 0xf80, 7, 0).bits(7, 0x7f, 0, 100);
  return FlatTrimAndShelves(p, 8).bytes();
}

// Compressor + overdrive, 65: the compressor (sensitivity 50, attack 5 ms, level 40 %), then
// the overdrive (drive 50 %).
Bytes CompDrive() {
  CPacked p;
  return DriveEqOf65(p, 50, 50, 100)
      .word(8, 0xfe0, 5, 0).bits(9, 0x1f, 0, 0)      // DMod 0 amount, source
      .bits(11, 0x7f, 0, 48).bits(12, 0x1f, 0, 0)    // sensitivity; dry/wet DMod source
      .flag(13, 0x80, false).bits(13, 0x7f, 0, 2)    // normal gain; attack
      .flag(14, 0x80, true).bits(14, 0x7f, 0, 40)    // compressor first; its level
      .byte(15, 0)
      .bytes();
}

// Compressor + two-tap delay, 69: the compressor (sensitivity 50, attack 5 ms, level 40 %),
// then echoes at 250 ms (60 %) and 500 ms with 30 % feedback, damped above 8 kHz.
Bytes CompDelay() {
  CPacked p;
  p.word(0, 0x7c0, 6, 0).flag(1, 0x20, false).word(1, 0x1fc0, 6, 40)
      .word(2, 0x3f80, 7, 2).bits(3, 0x7f, 0, 50)    // attack; sensitivity
      .bits(4, 0x7f, 0, 60).bits(5, 0x7f, 0, 60)     // tap 1 level; damping 100 - 40 %
      .bits(6, 0x7f, 0, 40).bits(7, 0x7f, 0, 100)    // delay balance; dry/wet
      .byte(12, 90).byte(13, 120).byte(14, 30).byte(15, 0);  // tap steps; feedback
  return FlatTrimAndShelves(p, 8).bytes();
}

// Overdrive + amp, 79: the overdrive (drive 50 %) into the amp of type 1.
Bytes DriveAmp() {
  CPacked p;
  return DriveEqOf65(p, 50, 50, 100)
      .bits(12, 0x1f, 0, 0).bits(13, 0xfe, 1, 0).flag(13, 0x01, false)
      .bits(14, 0xc0, 6, 1).flag(14, 0x20, false).bits(14, 0x1f, 0, 0)  // amp type; drive first
      .byte(15, 0)
      .bytes();
}

// Overdrive + chorus, 80: the overdrive (drive 50 %), then a chorus of 7 ms swept 40 % at
// 0.6 Hz, added at 0.75.
Bytes DriveChorus() {
  CPacked p;
  return DriveEqOf80(p, 50, 50, 19, 46, 13)
      .bits(4, 0xf8, 3, 0).word(4, 0x7f0, 4, 25)     // chorus share, halved
      .word(5, 0xfe0, 5, 0).word(6, 0x1fc0, 6, 70)   // feedback, halved; delay step
      .bits(10, 0xfe, 1, 100).flag(10, 0x01, false)  // dry/wet; triangle
      .flag(11, 0x80, true).flag(11, 0x40, true).bits(11, 0x3f, 0, 20)  // drive first; tap added; depth
      .bits(12, 0xfe, 1, 0).word(12, 0x1f0, 4, 0)
      .byte(14, 28).byte(15, 0)
      .bytes();
}

// Overdrive + two-tap delay, 82: the overdrive (drive 40 %), then echoes at 148 ms (60 %)
// and 299 ms with 30 % feedback; the tap steps stored as 123/138 of themselves.
Bytes DriveDelay() {
  CPacked p;
  return DriveEqOf80(p, 40, 50, 20, 46, 15)
      .bits(4, 0xfe, 1, 15).word(4, 0x1f0, 4, 15)    // feedback, halved; tap 1 level / 4
      .word(5, 0xfe0, 5, 89).word(6, 0x1fc0, 6, 62)  // tap 2 (step 99.8), tap 1 (69.6)
      .bits(10, 0xf8, 3, 0).word(10, 0x7c0, 6, 0)
      .bits(11, 0x3f, 0, 20)                          // delay balance, halved
      .bits(12, 0xfe, 1, 0).word(12, 0x1fe, 1, 0).word(13, 0x1fc, 2, 100)  // dry/wet
      .word(14, 0x3f0, 4, 50)                         // damping off (100 - 50 of 50)
      .bytes();
}

struct SRow {
  const char* name;
  uint8_t effect;
  uint8_t flags;
  Bytes packed;
};

}  // namespace

std::vector<SVariation> DemoVariations() {
  const SRow rows[] = {
      {"Hall 1", 52, 0, Reverb(40, 40, 30, 70)},
      {"Hall 2", 52, 0, Reverb(60, 45, 40, 60)},
      {"Room 1", 53, 0, Reverb(20, 50, 20, 50)},
      {"Room 2", 53, 0, Reverb(30, 55, 25, 50)},
      {"Stage", 54, 0, Reverb(35, 50, 35, 55)},
      {"Plate", 55, 0, Reverb(45, 60, 20, 60)},
      {"Hall ER", 56, 0, ReverbEr(25, 50, 10, 30, 60, 60)},
      {"Room ER", 57, 0, ReverbEr(12, 50, 10, 20, 50, 50)},
      {"Early Reflection", 41, 0, EarlyReflection()},
      {"Chorus 1", 16, 0, Chorus(30, 70, 90, 40, 80, 180, false)},  // 0.6 Hz, 1.4 ms swing
      {"Chorus 2", 16, 0, Chorus(45, 80, 100, 55, 80, 90, true)},   // 0.9 Hz, 2.5 ms swing
      {"Split Chorus", 17, 0, SplitChorus()},
      {"4-Tap Chorus", 18, 0, FourTapChorus()},
      {"Ensemble", 19, 0, Ensemble()},
      {"Flanger", 20, 0, Flanger()},
      {"Phaser", 23, 0, Phaser()},
      {"Pitch Shift", 39, 0, PitchShift()},
      {"Rotary", 40, 0, Rotary()},
      {"L/C/R Delay", 43, 0, LcrDelay()},
      {"Stereo Delay", 44, 0, StereoDelay()},
      {"Two-Tap Delay", 45, 0, TwoTapDelay()},
      {"Tempo Delay", 49, 0, TempoDelay()},
      {"Tempo Stereo Delay", 50, 0, TempoStereoDelay()},  // a full 18-byte name
      {"Amp Clean", 1, 0, Amp(0)},
      {"Amp Crunch", 1, 0, Amp(1)},
      {"Compressor", 2, 0, Compressor()},
      {"Limiter", 3, 0, Limiter()},
      {"Overdrive", 6, 0, Overdrive()},
      {"Param EQ", 7, 0, ParamEq()},
      {"Graphic EQ", 8, 0, GraphicEq()},
      {"Exciter", 11, 0, Exciter()},
      {"EQ+Chorus", 60, 0, EqChorus()},
      {"Comp+Amp", 64, 0, CompAmp()},
      {"Comp+Drive", 65, 0, CompDrive()},
      {"Comp+Delay", 69, 0, CompDelay()},
      {"Drive+Amp", 79, 0, DriveAmp()},
      {"Drive+Chorus", 80, 0, DriveChorus()},
      {"Drive+Delay", 82, 0, DriveDelay()},
      {"Reverb Default", 52, kUseDefaults, {}},
      {"Chorus Default", 16, kUseDefaults, {}},
  };
  std::vector<SVariation> out;
  for (const SRow& r : rows) {
    SVariation v;
    v.name = r.name;
    v.effectNumber = r.effect;
    v.flags = r.flags;
    v.packed = r.packed;
    out.push_back(v);
  }
  return out;
}

}  // namespace fxfix
