// The fixture styles: small, complete styles with drum, bass and chord tracks, written by
// the builder. Tests take the builders to compare what the engine decodes with what the
// description holds; the mkstylefix command writes them as chord-variation files.
#pragma once

#include "stylefix/StyleBuilder.h"

#include <string>

namespace stylefix {

// "Fixture Pop", 4/4: variation 1 (two bars, a major and a minor chord variation; minor
// chord types 7-11 select the minor one), intro 1 (one bar), fill 1 (one bar) and
// ending 1 (two bars). Every chord variation plays a drum pattern on the drum track, a
// bass pattern on the bass track and a chord pattern on accompaniment 1, all started at
// tick 0 by its control track.
CStyleBuilder MakePopStyle();
// The demo's Fixture Pop: glue notes (mode 1, offs then softer ons) on its bass and chord
// tracks, so that a chord change in the middle of a note re-voices it instead of cutting it.
CStyleBuilder MakeDemoPopStyle();
// "Fixture Waltz", 3/4: variation 1 only (two bars), the same three tracks.
CStyleBuilder MakeWaltzStyle();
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
