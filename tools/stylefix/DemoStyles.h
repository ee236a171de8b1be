// The fixture styles: small, complete styles that a player can use, written by the builder. Tests take the builders to compare what the engine decodes with what the
// description holds; the mkstylefix command writes them as chord-variation files.
#pragma once

#include "stylefix/StyleBuilder.h"

#include <string>

namespace stylefix {

// "Fixture Pop", 4/4, and "Fixture Waltz", 3/4: four variations, each with its fill (fill k
// leads back into variation k), two intros and two endings; the elements and their tracks are
// listed in tools/stylefix/README.md. Their first elements (Pop's variation 1 with a major and
// a minor chord variation, minor chord types 7-11 selecting the minor one, intro 1, fill 1 and
// ending 1; Waltz's variation 1) play a drum, a bass and a chord pattern; the others are written
// as scores over C major (ElementScore.h) and bring in the percussion, the pad, the arpeggio,
// the stabs and the lead of accompaniments 2-5. Every chord variation starts its patterns at
// tick 0 through its control track.
CStyleBuilder MakePopStyle();
CStyleBuilder MakeWaltzStyle();
// The demo's styles: glue notes (mode 1, offs then softer ons) on the bass, the chords and the
// pad, so that a chord change in the middle of a note re-voices it instead of cutting it.
CStyleBuilder MakeDemoPopStyle();
CStyleBuilder MakeDemoWaltzStyle();
// "Fixture Guitar", 4/4: variation 1 only (two bars, one chord variation), Pop's three
// tracks and a guitar pattern on accompaniment 2 (CPatGuitar, direct key layout, written
// over C major, no timing spread). Each bar strums on the beats 1-3 (keys below) and damps
// the strings on beat 4; each control note lasts an eighth.
CStyleBuilder MakeGuitarStyle();

constexpr EStyTrack kGuitarTrack = trkAccomp2;
constexpr uint8_t kGuitarDownStrum = 24;      // strings 6-1, 8 ticks apart, after noise 96
constexpr uint8_t kGuitarUpStrum = 26;        // strings 1-6, 7 ticks apart, after noise 97
constexpr uint8_t kGuitarSlowDownStrum = 29;  // strings 6-1, 20 then 25 ticks apart, 40 early
constexpr uint8_t kGuitarDamp = 42;           // every string off

extern const char* const kPopStyleName;
extern const char* const kWaltzStyleName;
extern const char* const kGuitarStyleName;


}  // namespace stylefix
