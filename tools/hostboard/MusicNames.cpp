/*
 * Turns typed note and chord names into MIDI key numbers. Both public functions read the letter
 * and accidental through the same helper and go on from the length it reports. A note then takes
 * its octave from the rest of the text. A chord looks its suffix up in a table of intervals and
 * places the keys below the split point. Text that doesn't parse gives -1 or an empty list, so
 * callers must test the result.
 */
#include "hostboard/MusicNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace hostboard {
namespace {

// The semitones above C of a letter with its accidental at the front of the text (-1 for Cb,
// 12 for B#); the length read, or 0 when the text does not start with one.
size_t pitchClass(const std::string& text, int& pc) {
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (text.empty()) return 0;
  // The letter's case is ignored but the accidental's is not: "bb" is B flat, pitch class 10.
  const char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'G') return 0;
  pc = kLetters[letter - 'A'];
  size_t used = 1;
  if (used < text.size() && (text[used] == '#' || text[used] == 'b')) {
    pc += text[used] == '#' ? 1 : -1;
    ++used;
  }
  return used;
}

// Intervals are semitones above the root in ascending order; chordKeys takes the last one as the
// chord's highest key.
struct SChordType {
  const char* suffix;
  std::vector<int> intervals;
};

const SChordType kChordTypes[] = {
    {"", {0, 4, 7}},          {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},     {"m7", {0, 3, 7, 10}},
    {"maj7", {0, 4, 7, 11}},  {"6", {0, 4, 7, 9}},       {"m6", {0, 3, 7, 9}},     {"9", {0, 4, 7, 10, 14}},
    {"add9", {0, 4, 7, 14}},  {"dim", {0, 3, 6}},        {"dim7", {0, 3, 6, 9}},   {"aug", {0, 4, 8}},
    {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}}, {"m7b5", {0, 3, 6, 10}},
    {"mmaj7", {0, 3, 7, 11}},
};

}  // namespace

int parseNote(const std::string& text) {
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    char* end = nullptr;
    const long key = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && key <= 127 ? int(key) : -1;
  }
  int pc = 0;
  const size_t used = pitchClass(text, pc);
  if (used == 0 || used == text.size()) return -1;
  char* end = nullptr;
  const long octave = std::strtol(text.c_str() + used, &end, 10);
  if (*end != '\0' || octave < -1 || octave > 9) return -1;
  // "C4" gives (4 + 1) * 12 + 0 = 60 and "Cb4" 59. "G#9" comes to 128 and is refused.
  const long key = (octave + 1) * 12 + pc;
  return key >= 0 && key <= 127 ? int(key) : -1;
}

std::vector<int> chordKeys(const std::string& name, int splitPoint) {
  const size_t slash = name.find('/');
  const std::string chord = name.substr(0, slash);
  int root = 0;
  const size_t used = pitchClass(chord, root);
  if (used == 0) return {};
  // Brings Cb (-1) to 11 and B# (12) to 0.
  root = (root + 12) % 12;
  const std::string suffix = chord.substr(used);
  const SChordType* type = nullptr;
  for (const SChordType& t : kChordTypes)
    if (suffix == t.suffix) type = &t;
  int bass = -1;
  if (slash != std::string::npos) {
    const std::string bassName = name.substr(slash + 1);
    if (bassName.empty() || pitchClass(bassName, bass) != bassName.size()) return {};
    bass = (bass + 12) % 12;
  }
  if (!type || splitPoint < 24) return {};
  // From the root in the octave below the split point, lowered until every key is below it.
  std::vector<int> keys;
  // With split point 60, a B chord starts at 48 + 11 = 59. Its fifth would be 66, so the root
  // drops to 47.
  int base = (splitPoint - 12) - (splitPoint - 12) % 12 + root;
  while (base + type->intervals.back() >= splitPoint) base -= 12;
  for (int interval : type->intervals) keys.push_back(base + interval);
  if (bass >= 0) {
    // The nearest bass key under the root: for C/E at root 48 this is 48 - 8 = 40. A bass equal to
    // the root goes a full octave down.
    int key = base - (base - bass + 12) % 12;
    if (key == base) key -= 12;
    keys.insert(keys.begin(), key);
  }
  // A low split point can push the root below key 0: B9 at split point 24 goes from 23 to 11 to
  // -1.
  if (keys.front() < 0) return {};
  return keys;
}

}  // namespace hostboard
