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
// "Fixture Waltz", 3/4: variation 1 only (two bars), the same three tracks.
CStyleBuilder MakeWaltzStyle();

extern const char* const kPopStyleName;
extern const char* const kWaltzStyleName;


}  // namespace stylefix
