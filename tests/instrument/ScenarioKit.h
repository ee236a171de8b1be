#pragma once
// What several scenarios share: the parts' MIDI channels, held chords, the tempo as the player
// sets it, and the checks of a note heard.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "instrument/Instrument.h"

namespace instrument {

// MIDI channels (0-based) of the keyboard parts and the style parts.
constexpr int kUpper1 = 0, kBass = 8, kDrums = 9, kFirstAccompaniment = 11, kLastAccompaniment = 15;
// Chords held in the lower zone (below the split point, 60).
const std::vector<int> kChordC = {48, 52, 55}, kChordF = {41, 45, 48}, kChordG = {43, 47, 50};

inline bool isNoteOn(const MidiMessage& m, int channel, int key) {
  return m.isNoteOn() && m.channel() == channel && m.data1() == key;
}
inline bool isNoteOff(const MidiMessage& m, int channel, int key) {
  return m.isNoteOff() && m.channel() == channel && m.data1() == key;
}

// A held note as both channels carry it: at its pitch within 5 cents and audible.
void expectNoteSounds(const Stereo& audio, double note, const char* what);

double barSeconds(int bpm, int beats = 4);
// The tempo the display shows.
int shownTempo(const Instrument& in);
// SHIFT and the dial, as a player sets the tempo.
void setTempo(Instrument& in, int bpm);
// The style started over a held chord: START/STOP and its LED.
void startStyle(Instrument& in, const std::vector<int>& chord);

std::multiset<int> pitchClasses(const std::vector<MidiMessage>& notes);

}  // namespace instrument
