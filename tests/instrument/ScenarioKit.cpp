/*
 * Helpers that work the instrument's panel, lay down files for a board and judge what is heard or
 * shown. Failures are reported through gtest, and a failed ASSERT leaves just the helper it stands
 * in, so the calling scenario runs on. Board files are written inside the prepare callback of the
 * options, with the song folder filled by the same helper that scenarios can call directly. The
 * two set list functions are the reading and the writing half of one text format, joined by a map
 * from key to number.
 */
#include "instrument/ScenarioKit.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "instrument/MidiFilePeer.h"

namespace instrument {

void expectNoteSounds(const Stereo& audio, double note, const char* what) {
  SCOPED_TRACE(what);
  const double hz = noteHz(note);
  EXPECT_NEAR(cents(pitchHz(audio.left), hz), 0.0, 5.0) << pitchHz(audio.left) << " Hz on the left";
  EXPECT_NEAR(cents(pitchHz(audio.right), hz), 0.0, 5.0) << pitchHz(audio.right) << " Hz on the right";
  EXPECT_GT(levelDb(audio.left), -40.0) << "left";
  EXPECT_GT(levelDb(audio.right), -40.0) << "right";
}

double barSeconds(int bpm, int beats) { return 60.0 * beats / bpm; }

// Text without a leading number, such as an empty field, gives 0, which setTempo takes as no tempo
// shown.
int shownTempo(const Instrument& in) { return std::atoi(in.field("Tempo").c_str()); }

void setTempo(Instrument& in, int bpm) {
  const int from = shownTempo(in);
  ASSERT_GT(from, 0) << "no tempo shown";
  in.press("SHIFT");
  sleepMs(50);
  // The dial turns by the difference: from 120 to 96 is -24 steps. The check after it is an
  // EXPECT, so SHIFT is let go even when the tempo never appears.
  in.dial(bpm - from);
  EXPECT_TRUE(in.waitForField("Tempo", std::to_string(bpm), 3000)) << "tempo " << in.field("Tempo");
  in.letGo("SHIFT");
}

void startStyle(Instrument& in, const std::vector<int>& chord) {
  in.chord(chord);
  sleepMs(100);
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", true)) << "the style does not start";
}

// A multiset keeps doubled notes: keys 48, 60 and 64 give 0, 0 and 4.
std::multiset<int> pitchClasses(const std::vector<MidiMessage>& notes) {
  std::multiset<int> out;
  for (const MidiMessage& m : notes) out.insert(m.data1() % 12);
  return out;
}

bool writeWav(const std::string& path, double seconds, double leftHz, double rightHz) {
  const uint32_t frames = uint32_t(seconds * kSampleRate), bytes = frames * 4;
  std::vector<uint8_t> out;
  auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  auto word = [&](uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  text("RIFF");
  // The RIFF size leaves out its own 8 bytes, so the 44-byte header counts as 36. Two seconds at
  // 44.1 kHz are 88200 frames of 4 bytes, 352800 bytes of data.
  word(36 + bytes, 4);
  text("WAVE");
  text("fmt ");
  word(16, 4);
  word(1, 2);  // PCM
  word(2, 2);
  word(uint32_t(kSampleRate), 4);
  word(uint32_t(kSampleRate) * 4, 4);
  word(4, 2);
  word(16, 2);
  text("data");
  word(bytes, 4);
  for (uint32_t i = 0; i < frames; ++i)
    for (double hz : {leftHz, rightHz}) word(uint16_t(int16_t(16383.0 * std::sin(2 * M_PI * hz * i / kSampleRate))), 2);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  // A file that did not open or a failed write leaves the stream in a failed state, and flushing
  // first brings buffered errors into the result.
  return bool(file.flush());
}

void writeUserSong(const std::string& board, int number, const std::string& csv) {
  const std::string folder = board + "/home/root/tmp/rec/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  EXPECT_TRUE(writeMidiFile(folder + "UserSong_" + std::to_string(number), csv)) << "csvmidi";
}

Instrument::Options stickAndUserSongBoard(const std::string& midiName, const std::string& csv) {
  Instrument::Options options;
  // Captured by value, because the callback runs after the referenced arguments may be gone.
  options.prepare = [=](const std::string& board) {
    const std::string stick = board + "/home/root/usb/";
    EXPECT_TRUE(writeWav(stick + "Sine.wav", 2.0, 880.0, 660.0));
    EXPECT_TRUE(writeMidiFile(stick + midiName, csv)) << "csvmidi";
    writeUserSong(board, 1, csv);
  };
  return options;
}

SetListValues setListValues(const std::string& text) {
  SetListValues out;
  // Matches keys of two digits and an underscore with a whole number; other entries are passed
  // over. A repeated key keeps its last value.
  static const std::regex kKey("\"([0-9][0-9]_[^\"]*)\"\\s*:\\s*(-?[0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kKey); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::atoi((*it)[2].str().c_str());
  return out;
}

std::string withValues(std::string text, const SetListValues& values) {
  for (const auto& v : values) {
    const size_t key = text.find("\"" + v.first + "\"");
    if (key == std::string::npos) continue;
    // The search starts at the colon because the key itself begins with digits. Each key is looked
    // up from the start of the text, so a replacement of another length, 12 by 5, upsets no later
    // one.
    const size_t from = text.find_first_of("-0123456789", text.find(':', key));
    const size_t to = text.find_first_not_of("-0123456789", from);
    text.replace(from, to - from, std::to_string(v.second));
  }
  return text;
}

std::string soundName(Instrument& in, int sound) {
  const std::string reply = in.lua("return pkbdShell.getSoundName(" + std::to_string(sound) + ")");
  const size_t from = reply.find('"'), to = reply.find_last_not_of(' ', reply.rfind('"') - 1);
  // For OK, a tab and "Piano  ", from is 3 and to is 8, giving the 5 letters. A reply without
  // quotes or with a blank name comes back whole, so a failed comparison shows it.
  return from == std::string::npos || to <= from ? reply : reply.substr(from + 1, to - from);
}

bool lineShows(const ScreenView& v, const char* line, const std::string& part) {
  return v.field(line).find(part) != std::string::npos;
}

}  // namespace instrument
