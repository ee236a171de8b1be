#pragma once
// What several scenarios share: the parts' MIDI channels, held chords, the tempo as the player
// sets it, and the checks of a note heard.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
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

// A 16-bit stereo WAV file at 44.1 kHz of a sine on each channel, at half scale; false when it
// cannot be written.
bool writeWav(const std::string& path, double seconds, double leftHz, double rightHz);
// A board whose stick holds "Sine.wav" (2 s of 880 Hz on the left, 660 Hz on the right) and a
// MIDI file of that name, and whose song folder holds the same song as UserSong_1 (both by
// csvmidi from the text).
Instrument::Options stickAndUserSongBoard(const std::string& midiName, const std::string& csv);
// csvmidi of the text into the song folder as UserSong_<number>.
void writeUserSong(const std::string& board, int number, const std::string& csv);

// A set list's numbers by key ("07_Drum Part Number"), as the instrument and tools/make-board
// write them; the text with some of them replaced.
using SetListValues = std::map<std::string, int>;
SetListValues setListValues(const std::string& text);
std::string withValues(std::string text, const SetListValues& values);
// The name of a sound number, as the instrument's own script gives it, without its padding.
std::string soundName(Instrument& in, int sound);

// A text wider than a line loses its edges there (a centred one both): whether the line shows
// the part.
bool lineShows(const ScreenView& v, const char* line, const std::string& part);

}  // namespace instrument
