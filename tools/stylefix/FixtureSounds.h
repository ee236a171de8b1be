// The sound each style track plays in the fixtures, shared by the fixture styles' elements
// (tools/stylefix) and the style performances that select them (tools/presetfix), so that a
// style sounds the same whether its elements or its performance set the parts up.
#pragma once

#include <array>
#include <cstdint>

namespace stylefix {

// Programs in the order of the style tracks (drum, percussion, bass, accompaniments 1-5), bank
// MSB 0 (GM): the drum kit on drum and percussion, then programs of the sound fixture
// (tools/soundfix) for the bass (33, which plays the fixture's first program, a sine), the
// chords ("One Shot"), the pad ("Two Elements"), the arpeggio ("Square"), the stabs ("Saw") and
// the lead ("Short Loop").
constexpr std::array<uint8_t, 8> kaFixtureTrackProgram = {0, 0, 33, 4, 5, 2, 1, 3};

}  // namespace stylefix
