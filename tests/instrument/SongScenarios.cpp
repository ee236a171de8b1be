// Scenarios of songs: a performance recorded on the style page and played back from the song
// page, the song page's choice by number, loop length and track mute, and MIDI files that other
// makers' tools wrote, played from the stick.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "instrument/MidiFilePeer.h"
#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"

namespace instrument {
namespace {

constexpr const char* kSongFolder = "/home/root/tmp/rec/";
constexpr const char* kSongList = "/home/root/tmp/recordedFiles.csv";

// How far a note may move between its times in two takes, once the takes are aligned (the
// sequencer's 2 ms tick, the engine pump and the reader of MIDI out on either side). Under the
// board's emulator the program stalls at times: there the timing is held loosely.
double timingMs() { return underEmulator() ? 150.0 : 15.0; }

bool isNote(const MidiMessage& m) { return m.isNoteOn() || m.isNoteOff(); }

std::vector<MidiMessage> notesOf(const std::vector<MidiMessage>& messages, int channel) {
  return select(messages, [&](const MidiMessage& m) { return isNote(m) && m.channel() == channel; });
}

std::vector<FileMessage> notesOf(const std::vector<FileMessage>& messages, int channel) {
  std::vector<FileMessage> out;
  for (const FileMessage& m : messages)
    if (m.bytes.size() == 3 && (m.bytes[0] & 0xE0) == 0x80 && (m.bytes[0] & 0x0F) == channel) out.push_back(m);
  return out;
}

// The same bytes in the same order, each at the time of its counterpart: the times from the
// first message of each, aligned by the median of their differences.
void expectSameNotes(const std::vector<MidiMessage>& got, const std::vector<double>& seconds,
                     const std::vector<std::vector<uint8_t>>& bytes, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(got.size(), bytes.size());
  std::vector<double> late;
  for (size_t i = 0; i < got.size(); ++i)
    late.push_back(double(got[i].ns - got[0].ns) / 1e6 - (seconds[i] - seconds[0]) * 1000.0);
  std::vector<double> sorted = late;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bytes, bytes[i]) << "message " << i;
    EXPECT_NEAR(late[i], median, timingMs()) << "message " << i << ": ms later than its counterpart";
  }
}

void expectSameNotes(const std::vector<MidiMessage>& got, const std::vector<MidiMessage>& reference, const char* what) {
  std::vector<double> seconds;
  std::vector<std::vector<uint8_t>> bytes;
  for (const MidiMessage& m : reference) {
    seconds.push_back(double(m.ns) / 1e9);
    bytes.push_back(m.bytes);
  }
  expectSameNotes(got, seconds, bytes, what);
}

void expectSameNotes(const std::vector<MidiMessage>& got, const std::vector<FileMessage>& file, const char* what) {
  std::vector<double> seconds;
  std::vector<std::vector<uint8_t>> bytes;
  for (const FileMessage& m : file) {
    seconds.push_back(m.seconds);
    bytes.push_back(m.bytes);
  }
  expectSameNotes(got, seconds, bytes, what);
}

// A phrase on the keys above the split point: notes of their own lengths and gaps, one
// overlapping the next.
struct PlayedNote {
  int key, velocity, onMs, offMs;
};
const std::vector<PlayedNote> kPhrase = {
    {72, 100, 0, 300}, {74, 80, 400, 550}, {76, 110, 700, 1200}, {77, 64, 1000, 1600}, {79, 90, 1750, 1900}};

void play(Instrument& in, const std::vector<PlayedNote>& phrase) {
  struct Event {
    int ms, key, velocity;
  };
  std::vector<Event> events;
  for (const PlayedNote& n : phrase) {
    events.push_back({n.onMs, n.key, n.velocity});
    events.push_back({n.offMs, n.key, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.ms < b.ms; });
  const int64_t start = hostboard::monotonicNs();
  for (const Event& e : events) {
    const int64_t wait = start + int64_t(e.ms) * 1000000 - hostboard::monotonicNs();
    if (wait > 0) sleepMs(int(wait / 1000000));
    if (e.velocity) in.key(e.key, e.velocity);
    else in.release(e.key);
  }
}

bool waitForNotes(const Instrument& in, size_t mark, int channel, size_t count, int timeoutMs) {
  return waitUntil([&] { return notesOf(in.midiOutSince(mark), channel).size() >= count; }, timeoutMs);
}

// A user song of ten bars at 240 BPM (a bar a second), as csvmidi writes it: in bar b, song k
// plays key 60 + 10 (k - 1) + b on Upper1's channel and C2 on the bass's (channel 9), and the
// closed hi-hat on every beat (channel 10).
int firstKeyOf(int song) { return 60 + 10 * (song - 1); }
std::string userSongCsv(int song) {
  std::vector<std::pair<int, std::string>> events;
  auto note = [&](int at, int length, int channel, int key, int velocity) {
    events.push_back({at, "Note_on_c, " + std::to_string(channel) + ", " + std::to_string(key) + ", " + std::to_string(velocity)});
    events.push_back({at + length, "Note_off_c, " + std::to_string(channel) + ", " + std::to_string(key) + ", 64"});
  };
  for (int bar = 0; bar < 10; ++bar) {
    note(bar * 1920, 400, kUpper1, firstKeyOf(song) + bar, 100);
    note(bar * 1920, 900, kBass, 36, 90);
    for (int beat = 0; beat < 4; ++beat) note(bar * 1920 + beat * 480, 120, kDrums, 42, 80);
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string csv = "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 250000\n1, 0, Time_signature, 4, 2, 24, 8\n";
  for (const auto& e : events) csv += "1, " + std::to_string(e.first) + ", " + e.second + "\n";
  return csv + "1, 19200, End_track\n0, 0, End_of_file\n";
}

// The keys of the next note-ons of a channel after the mark, once there are that many.
std::vector<int> nextKeys(const Instrument& in, size_t mark, int channel, size_t count, int timeoutMs) {
  std::vector<int> keys;
  waitUntil(
      [&] {
        keys.clear();
        for (const MidiMessage& m : noteOns(in.midiOutSince(mark), channel)) keys.push_back(m.data1());
        return keys.size() >= count;
      },
      timeoutMs);
  if (keys.size() > count) keys.resize(count);
  return keys;
}

std::string keysText(const std::vector<int>& keys) {
  std::string s;
  for (int k : keys) s += std::to_string(k) + " ";
  return s;
}

// A format-1 file of three tracks at 96 ticks a quarter, as csvmidi writes it: a conductor track
// (3/4, 120 then 150 BPM from the second bar), a melody on channel 1 with both forms of
// note-off, pitch bends and the modulation wheel, and a bass on channel 2 whose note-off with
// velocity 37 is the song's last event.
const char* const kForeignCsv =
    "0, 0, Header, 1, 3, 96\n"
    "1, 0, Start_track\n"
    "1, 0, Tempo, 500000\n"
    "1, 0, Time_signature, 3, 2, 24, 8\n"
    "1, 288, Tempo, 400000\n"
    "1, 288, End_track\n"
    "2, 0, Start_track\n"
    "2, 0, Note_on_c, 0, 60, 100\n"
    "2, 48, Note_on_c, 0, 60, 0\n"
    "2, 96, Note_on_c, 0, 64, 90\n"
    "2, 192, Note_off_c, 0, 64, 50\n"
    "2, 192, Pitch_bend_c, 0, 9192\n"
    "2, 240, Pitch_bend_c, 0, 8192\n"
    "2, 288, Note_on_c, 0, 67, 80\n"
    "2, 432, Note_on_c, 0, 67, 0\n"
    "2, 480, Control_c, 0, 1, 40\n"
    "2, 576, Note_on_c, 0, 72, 100\n"
    "2, 672, Note_off_c, 0, 72, 64\n"
    "2, 672, End_track\n"
    "3, 0, Start_track\n"
    "3, 0, Note_on_c, 1, 48, 70\n"
    "3, 288, Note_off_c, 1, 48, 30\n"
    "3, 288, Note_on_c, 1, 43, 70\n"
    "3, 720, Note_off_c, 1, 43, 37\n"
    "3, 720, End_track\n"
    "0, 0, End_of_file\n";
constexpr const char* kForeignSong = "/home/root/usb/Foreign.mid";
constexpr const char* kForeignPlain = "/host/Foreign-plain.mid";  // the same, without the extra chunk

// The file's own kinds of message on its channels: notes, pitch bends, the modulation wheel.
bool isForeignSongMessage(const MidiMessage& m) {
  return m.channel() <= 1 && (isNote(m) || m.status() == 0xE0 || m.isController(1));
}

}  // namespace

Instrument::Options foreignSongBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    ASSERT_TRUE(writeMidiFile(board + kForeignPlain, kForeignCsv)) << "csvmidi";
    // A chunk of another maker's tag between the first two tracks, holding what would read as
    // a note if it were taken for a track.
    const std::vector<uint8_t> alien = {0x00, 0x90, 0x3C, 0x7F, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_TRUE(writeBytes(board + kForeignSong, withChunkAfter(fileBytes(board + kForeignPlain), 2, "XFIH", alien)));
  };
  return options;
}

void foreignSongPlaysAsWritten(Instrument& in) {
  ASSERT_TRUE(midiPeersMissing().empty()) << "not installed: " << midiPeersMissing();
  const std::vector<FileMessage> file = readMidiFile(in.path(kForeignPlain));
  ASSERT_EQ(file.size(), 15u) << "mido reads the file otherwise";
  ASSERT_TRUE(in.plugStick()) << "the USB mark does not show";
  in.tap("SONG");
  ASSERT_TRUE(in.waitForField("Upper number", "D.01", 3000)) << in.screen().text;
  in.tap("CATEGORY >");  // no user songs: the stick's first file
  ASSERT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Upper number") == "M.01" && v.field("Upper line") == "Foreign"; }, 2000))
      << in.screen().text;
  const size_t start = in.midiMark();
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", true)) << "the file is refused:\n" << in.screen().text;
  ASSERT_TRUE(waitUntil([&] { return select(in.midiOutSince(start), isForeignSongMessage).size() >= file.size(); }, 5000))
      << select(in.midiOutSince(start), isForeignSongMessage).size() << " of the file's " << file.size() << " messages";
  EXPECT_TRUE(in.waitForLit("START/STOP", false, 3000)) << "the song does not end";
  std::vector<MidiMessage> played = select(in.midiOutSince(start), isForeignSongMessage);
  // In order and timing as mido plays the file without the chunk: the chunk is passed over.
  played.resize(file.size());
  expectSameNotes(played, file, "the file's messages on MIDI out");
  // The song's last note-off leaves as the file wrote it, its velocity too.
  EXPECT_EQ(played.back().bytes, (std::vector<uint8_t>{0x81, 43, 37}));
  sleepMs(200);
  const std::vector<std::pair<int, int>> hanging = hangingNotes(in.midiOutSince(start));
  EXPECT_TRUE(hanging.empty()) << hanging.size() << " notes left sounding";
}

Instrument::Options userSongsBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    for (int song = 1; song <= 3; ++song) writeUserSong(board, song, userSongCsv(song));
  };
  return options;
}

void songPageNumberLoopAndMute(Instrument& in) {
  // The song list as the instrument wrote it from the folder, in the folder's order.
  const std::vector<std::string> list = in.lines(kSongList);
  ASSERT_EQ(list.size(), 3u) << in.file(kSongList);
  auto nameAt = [&](size_t i) { return list[i].substr(0, list[i].find(':')); };
  auto shows = [&](const char* number, const std::string& name) {
    return in.waitForScreen(
        [&](const ScreenView& v) { return v.field("Upper number") == number && v.field("Upper line") == name; }, 3000);
  };
  in.tap("SONG");
  ASSERT_TRUE(in.waitForField("Upper number", "D.01", 3000)) << in.screen().text;
  in.tap("CATEGORY >");  // the first user song
  EXPECT_TRUE(shows("001", nameAt(0))) << in.screen().text;
  // The second user song by its number, three digits among the user songs.
  for (const char* digit : {"0", "0", "2"}) in.tap(digit);
  ASSERT_TRUE(shows("002", nameAt(1))) << in.screen().text;
  const int first = firstKeyOf(std::atoi(nameAt(1).c_str() + std::string("UserSong_").size()));

  const size_t start = in.midiMark();
  in.tap("START/STOP");
  EXPECT_EQ(nextKeys(in, start, kUpper1, 2, 4000), (std::vector<int>{first, first + 1})) << "not the song of that number";
  // A loop of one bar repeats the bar playing; two bars take the one before it in.
  sleepMs(200);
  in.tap("VARI 1/2");
  // "Loop Length: 1" is wider than the line in the display's font: its number falls off.
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.led("VARI 1/2 (G)").level > 0 && v.field("Upper line") == "Loop Length:"; }, 1000))
      << in.screen().text;
  size_t mark = in.midiMark();
  EXPECT_EQ(nextKeys(in, mark, kUpper1, 2, 3000), (std::vector<int>{first + 1, first + 1})) << "a loop of one bar";
  in.dial(1);
  mark = in.midiMark();
  const std::vector<int> looped = nextKeys(in, mark, kUpper1, 4, 5000);
  ASSERT_EQ(looped.size(), 4u);
  for (size_t i = 0; i < looped.size(); ++i) {
    EXPECT_TRUE(looped[i] == first || looped[i] == first + 1) << "a loop of two bars plays " << keysText(looped);
    if (i > 0) {
      EXPECT_NE(looped[i], looped[i - 1]) << "a loop of two bars plays " << keysText(looped);
    }
  }
  // The loop off: the song goes on bar by bar.
  in.tap("VARI 1/2");
  EXPECT_TRUE(in.waitForLit("VARI 1/2 (G)", false, 1000));
  mark = in.midiMark();
  const std::vector<int> onwards = nextKeys(in, mark, kUpper1, 2, 3000);
  EXPECT_TRUE(onwards.size() == 2 && onwards[1] == onwards[0] + 1) << "after the loop: " << keysText(onwards);

  // DRUM mutes the song's drums and nothing else; again, and they are back.
  in.tap("DRUM");
  ASSERT_TRUE(in.waitForLit("DRUM", false, 1000)) << "the DRUM LED";
  mark = in.midiMark();
  EXPECT_EQ(nextKeys(in, mark, kUpper1, 2, 3000).size(), 2u);
  EXPECT_TRUE(noteOns(in.midiOutSince(mark), kDrums).empty()) << "the muted drums play";
  EXPECT_FALSE(noteOns(in.midiOutSince(mark), kBass).empty()) << "the bass is muted too";
  in.tap("DRUM");
  ASSERT_TRUE(in.waitForLit("DRUM", true, 1000)) << "the DRUM LED";
  mark = in.midiMark();
  EXPECT_EQ(nextKeys(in, mark, kDrums, 2, 2000).size(), 2u) << "the drums do not come back";

  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", false));
  sleepMs(200);
  const std::vector<std::pair<int, int>> hanging = hangingNotes(in.midiOutSince(start));
  EXPECT_TRUE(hanging.empty()) << hanging.size() << " notes left sounding";
}

void recordedSongPlaysBack(Instrument& in) {
  const std::string missing = midiPeersMissing();
  ASSERT_TRUE(missing.empty()) << "not installed: " << missing << "(scripts/test installs them)";
  // REC arms the recording; START/STOP starts the style and the recording together.
  in.tap("REC");
  ASSERT_TRUE(in.waitForLit("REC", true)) << "REC does not arm the recording";
  in.tap("START/STOP");
  ASSERT_TRUE(in.waitForLit("START/STOP", true)) << "the style and the recording do not start";
  sleepMs(500);
  const size_t live = in.midiMark();
  play(in, kPhrase);
  ASSERT_TRUE(waitForNotes(in, live, kUpper1, 2 * kPhrase.size(), 2000));
  sleepMs(300);
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", false));
  const std::vector<MidiMessage> played = notesOf(in.midiOutSince(live), kUpper1);

  // Saved as the first user song and listed.
  const std::string song = std::string(kSongFolder) + "UserSong_1";
  ASSERT_TRUE(waitUntil([&] { return in.exists(song); }, 5000)) << "no song saved";
  EXPECT_TRUE(waitUntil([&] { return in.lines(kSongList) == std::vector<std::string>{"UserSong_1:" + song}; }, 2000))
      << in.file(kSongList);
  // Another maker's reader finds the phrase in the file as it was played.
  expectSameNotes(played, notesOf(readMidiFile(in.path(song)), kUpper1), "the saved song as mido reads it");

  // The new song is the current one on the song page.
  in.tap("SONG");
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) {
        return v.field("Upper line") == "UserSong_1" && v.field("Upper number") == "001" && v.led("SONG (R)").level > 0;
      },
      3000))
      << in.screen().text;
  // Played back: the phrase with its bytes and timing, then the song ends by itself.
  const size_t back = in.midiMark();
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", true)) << "the song does not start";
  ASSERT_TRUE(waitForNotes(in, back, kUpper1, played.size(), 10000)) << "the phrase is not played back";
  expectSameNotes(notesOf(in.midiOutSince(back), kUpper1), played, "played back");
  EXPECT_TRUE(in.waitForLit("START/STOP", false, 5000)) << "the song does not end";
  sleepMs(200);
  const std::vector<std::pair<int, int>> hanging = hangingNotes(in.midiOutSince(back));
  EXPECT_TRUE(hanging.empty()) << hanging.size() << " notes left sounding";
}

}  // namespace instrument
