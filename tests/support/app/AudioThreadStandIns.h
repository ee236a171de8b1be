#pragma once
// The audio thread's entries for the tests and benchmarks that run it without its neighbours
// (the program gives its own, app/ProgramAudio.h): the audio input at unity, the diagnosis
// gain off, a silent player, no test signal or byte pattern, the energizer off (its input as
// it stands), the program's scheduling, and nothing to do once the engine is built. A test
// sets the entries it plays through over these.
#include "audio/AudioThread.h"

namespace test {

audio::SAudioThreadOptions audioThreadStandIns();

}  // namespace test
