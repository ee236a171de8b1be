#pragma once
// Note and chord names as a player writes them, for the host board's console.
#include <string>
#include <vector>

namespace hostboard {

// "C4" is 60 (C-1 is 0, G9 127), with "#" or "b" after the letter ("F#3", "Bb2"), or a key
// number 0..127; -1 for anything else.
int parseNote(const std::string& text);

// The keys a player holds for a chord name in the lower zone, all below the split point:
// the root's letter and accidental, a suffix ("", "m", "7", "m7", "maj7", "6", "m6", "9",
// "add9", "dim", "dim7", "aug", "sus2", "sus4", "7sus4", "m7b5", "mmaj7") and an optional bass
// note below the chord ("C/E"). Ascending; empty for a name it does not know.
std::vector<int> chordKeys(const std::string& name, int splitPoint);

}  // namespace hostboard
