// Scenarios of the USB stick: its songs listed and played (WAV, MP3 and MIDI files), a user song
// exported onto it on the media page, and the system updates it brings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "instrument/MidiFilePeer.h"
#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"
#include "updatefix/UpdateFixture.h"

namespace instrument {
namespace {

constexpr const char* kStick = "/home/root/usb/";
constexpr const char* kStickList = "/home/root/tmp/supportedFiles.csv";

// A short tune for Upper1's channel at 120 BPM, as csvmidi writes it.
const char* const kMelodyCsv =
    "0, 0, Header, 0, 1, 480\n"
    "1, 0, Start_track\n"
    "1, 0, Tempo, 500000\n"
    "1, 0, Note_on_c, 0, 67, 100\n"
    "1, 240, Note_off_c, 0, 67, 0\n"
    "1, 480, Note_on_c, 0, 69, 90\n"
    "1, 720, Note_off_c, 0, 69, 0\n"
    "1, 960, Note_on_c, 0, 71, 80\n"
    "1, 1440, Note_off_c, 0, 71, 0\n"
    "1, 1440, End_track\n"
    "0, 0, End_of_file\n";

// The stick's playable files as the board's list names them, in its order.
std::vector<std::string> listedNames(const Instrument& in) {
  std::vector<std::string> names;
  for (const std::string& line : in.lines(kStickList)) {
    const size_t a = line.find(':'), b = line.find(':', a + 1);
    names.push_back(line.substr(a + 1, b - a - 1));
  }
  return names;
}

// A stick file's name is shown from its start, as far as the line holds it (about eleven
// characters in the display's font).
bool showsName(const std::string& shown, const std::string& name) {
  return !shown.empty() && name.compare(0, shown.size(), shown) == 0;
}

std::string stickNumber(size_t i) {
  char text[8];
  std::snprintf(text, sizeof text, "M.%02zu", i + 1);
  return text;
}

// On the song page with the first stick file shown: the dial steps through the names in their
// order, then back to the first one.
void expectNamesOnSongPage(Instrument& in, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) in.dial(1);
    EXPECT_TRUE(in.waitForScreen(
        [&](const ScreenView& v) { return v.field("Upper number") == stickNumber(i) && showsName(v.field("Upper line"), names[i]); },
        2000))
        << names[i] << " is not shown as " << stickNumber(i) << ":\n"
        << in.screen().text;
  }
  in.tap("CATEGORY <");
  in.waitForField("Upper number", stickNumber(0), 2000);
}

// From the first stick file to the one of that name.
bool chooseStickSong(Instrument& in, const std::vector<std::string>& names, const std::string& name) {
  size_t i = 0;
  while (i < names.size() && names[i] != name) ++i;
  if (i == names.size()) return false;
  if (i > 0) in.dial(int(i));
  return in.waitForScreen(
      [&](const ScreenView& v) { return v.field("Upper number") == stickNumber(i) && showsName(v.field("Upper line"), name); },
      2000);
}

void backToFirstStickSong(Instrument& in) {
  in.tap("CATEGORY <");
  in.waitForField("Upper number", stickNumber(0), 2000);
}

}  // namespace

Instrument::Options stickSongsBoard() { return stickAndUserSongBoard("Melody.mid", kMelodyCsv); }

void stickSongsPlayAndExport(Instrument& in) {
  ASSERT_TRUE(midiPeersMissing().empty()) << "not installed: " << midiPeersMissing();
  ASSERT_TRUE(in.plugStick()) << "the USB mark does not show";
  // The song list: the stick's playable files as the board lists them, after the demo and
  // user songs.
  const std::vector<std::string> names = listedNames(in);
  ASSERT_EQ(names.size(), 6u) << in.file(kStickList);  // the WAV, the MIDI file, four MP3 files
  in.tap("SONG");
  ASSERT_TRUE(in.waitForField("Upper number", "D.01", 3000)) << in.screen().text;
  in.tap("CATEGORY >");
  EXPECT_TRUE(in.waitForField("Upper line", "UserSong_1", 2000)) << in.screen().text;
  in.tap("CATEGORY >");
  expectNamesOnSongPage(in, names);

  // Each plays: the WAV and the MP3 file at their pitches on both sides, then silence.
  auto expectTone = [&](const std::string& name, double leftHz, double rightHz) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(chooseStickSong(in, names, name)) << in.screen().text;
    in.tap("START/STOP");
    EXPECT_TRUE(in.waitForLit("START/STOP", true)) << "does not start";
    const Stereo heard = in.audio(in.audioMark() + 4410, 300);
    EXPECT_NEAR(cents(pitchHz(heard.left), leftHz), 0.0, 5.0) << pitchHz(heard.left) << " Hz on the left";
    EXPECT_NEAR(cents(pitchHz(heard.right), rightHz), 0.0, 5.0) << pitchHz(heard.right) << " Hz on the right";
    EXPECT_GT(levelDb(heard.left), -30.0);
    EXPECT_GT(levelDb(heard.right), -30.0);
  };
  expectTone("Sine", 880.0, 660.0);
  in.tap("START/STOP");
  EXPECT_TRUE(in.waitForLit("START/STOP", false));
  sleepMs(200);
  EXPECT_LT(levelDb(in.listen(200).left), -70.0) << "the WAV file goes on after STOP";
  backToFirstStickSong(in);
  expectTone("tone-stereo-44k", 440.0, 660.0);
  EXPECT_TRUE(in.waitForLit("START/STOP", false, 3000)) << "the MP3 file does not end";
  backToFirstStickSong(in);
  // The MIDI file: its notes on MIDI out as mido reads them.
  ASSERT_TRUE(chooseStickSong(in, names, "Melody")) << in.screen().text;
  const size_t played = in.midiMark();
  in.tap("START/STOP");
  std::vector<FileMessage> file = readMidiFile(in.path(std::string(kStick) + "Melody.mid"));
  ASSERT_EQ(file.size(), 6u);
  auto notesPlayed = [&] {
    std::vector<std::vector<uint8_t>> notes;
    for (const MidiMessage& m : select(in.midiOutSince(played), [](const MidiMessage& m) {
           return (m.isNoteOn() || m.isNoteOff()) && m.channel() == kUpper1;
         }))
      notes.push_back(m.bytes);
    return notes;
  };
  EXPECT_TRUE(waitUntil([&] { return notesPlayed().size() >= file.size(); }, 4000)) << "notes missing";
  EXPECT_TRUE(in.waitForLit("START/STOP", false, 3000)) << "the MIDI file does not end";
  const std::vector<std::vector<uint8_t>> notes = notesPlayed();
  std::vector<std::vector<uint8_t>> written;
  for (const FileMessage& m : file) written.push_back(m.bytes);
  EXPECT_EQ(notes, written) << "the MIDI file's notes on MIDI out";

  // Song Convert on the media page copies the current user song onto the stick.
  in.tap("CATEGORY >");  // the demo songs
  in.tap("CATEGORY >");
  ASSERT_TRUE(in.waitForField("Upper line", "UserSong_1", 2000)) << in.screen().text;
  in.tap("MEDIA");
  ASSERT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Upper line", "ListBackUp"); }, 2000))
      << in.screen().text;
  in.tap("CATEGORY >");
  in.tap("CATEGORY >");
  ASSERT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Upper line", "Song Conv"); }, 2000))
      << in.screen().text;
  in.tap("MEDIA");
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "urrent"); }, 2000))
      << in.screen().text;
  in.tap("MEDIA");
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "Cancel"); }, 2000))
      << in.screen().text;
  in.dial(1);
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "Yes"); }, 2000))
      << in.screen().text;
  in.tap("MEDIA");
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "Completed"); }, 5000))
      << in.screen().text;
  const std::string exported = std::string(kStick) + "TM-62/UserSong_1.mid";
  EXPECT_EQ(fileBytes(in.path(exported)), fileBytes(in.path("/home/root/tmp/rec/UserSong_1"))) << "the exported song";
  const std::vector<std::string> after = listedNames(in);
  EXPECT_EQ(after.size(), names.size() + 1);
  EXPECT_NE(std::find(after.begin(), after.end(), "UserSong_1"), after.end()) << in.file(kStickList);
  in.tap("SHIFT");  // back to the song page, whose list holds the exported song too
  ASSERT_TRUE(in.waitForField("Upper line", "UserSong_1", 2000)) << in.screen().text;
  in.tap("CATEGORY >");
  expectNamesOnSongPage(in, after);
}

namespace {

// The container password of the instrument's update packages.
constexpr const char* kContainerPassword = "4b7d2e19-a3c6-4f08-9e51-d26c7a0f3b84";
// What a system image carries: a new program file.
const std::string kNewProgram = "#!/bin/sh\n# m52600 1.7, as a system image brings it\nexit 0\n";

bool showsLower(const Instrument& in, const char* part, int timeoutMs = 3000) {
  return in.waitForScreen([&](const ScreenView& v) { return lineShows(v, "Lower line", part); }, timeoutMs);
}
bool showsUpper(const Instrument& in, const char* part, int timeoutMs = 3000) {
  return in.waitForScreen([&](const ScreenView& v) { return lineShows(v, "Upper line", part); }, timeoutMs);
}

// The System Update function of the media page, from its first screen to its outcome: the
// check shows the new version, the second confirmation installs it.
void runSystemUpdate(Instrument& in, const char* version) {
  in.tap("MEDIA");
  ASSERT_TRUE(showsUpper(in, "ListBackUp")) << in.screen().text;
  for (int i = 0; i < 4; ++i) in.tap("CATEGORY >");
  ASSERT_TRUE(showsUpper(in, "ystemUpd")) << in.screen().text;
  in.tap("MEDIA");
  ASSERT_TRUE(showsLower(in, "Cancel")) << in.screen().text;
  in.dial(1);
  ASSERT_TRUE(showsLower(in, "Yes")) << in.screen().text;
  in.tap("MEDIA");
  ASSERT_TRUE(in.waitForScreen(
      [&](const ScreenView& v) { return lineShows(v, "Upper line", "New Version") && lineShows(v, "Lower line", version); },
      5000))
      << "the new version " << version << " is not shown:\n"
      << in.screen().text;
  in.tap("MEDIA");
  ASSERT_TRUE(showsUpper(in, "Are You Sure")) << in.screen().text;
  ASSERT_TRUE(showsLower(in, "Cancel")) << in.screen().text;
  in.dial(1);
  ASSERT_TRUE(showsLower(in, "Yes")) << in.screen().text;
  in.tap("MEDIA");
  ASSERT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return lineShows(v, "Upper line", "Update OK") && lineShows(v, "Lower line", "Reboot"); },
      10000))
      << in.screen().text;
  // Input stays suspended: the screen asks for the restart whatever is pressed.
  in.tap("SHIFT");
  in.tap("STYLE");
  sleepMs(300);
  EXPECT_TRUE(lineShows(in.screen(), "Upper line", "Update OK")) << "input after the update:\n" << in.screen().text;
}

mode_t modeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

Instrument::Options systemBinBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    updatefix::SystemBin image;
    image.program.assign(kNewProgram.begin(), kNewProgram.end());
    image.major = 1;
    image.minor = 7;
    EXPECT_TRUE(updatefix::writeFile(board + kStick + "SYSTEM.BIN", updatefix::encode(image)));
  };
  return options;
}

void systemBinInstalls(Instrument& in) {
  ASSERT_TRUE(in.plugStick()) << "the USB mark does not show";
  runSystemUpdate(in, "1.7");
  if (testing::Test::HasFatalFailure()) return;
  // The new program file beside the instrument's data, executable, for the next start.
  const std::string installed = "/home/root/tmp/TM-62_new";
  EXPECT_EQ(in.file(installed), kNewProgram);
  EXPECT_EQ(modeOf(in.path(installed)), mode_t(0755));
}

Instrument::Options updateBinBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    // The package's update script runs in the instrument's working directory, the data folder
    // beside the stick: it copies the package's payload there and leaves a mark.
    const std::string source = board + "/host/update-source";
    ASSERT_EQ(std::system(("mkdir -p '" + source + "/contents'").c_str()), 0);
    const std::string script =
        "# the update script of the package\n"
        "cp ../usb/.tm62_updater/contents/payload.txt ./payload-installed.txt\n"
        "\n"
        "echo updated >./update-ran.txt\n";
    EXPECT_TRUE(updatefix::writeFile(source + "/contents/update", updatefix::Bytes(script.begin(), script.end())));
    const std::string payload = "the package's payload\n";
    EXPECT_TRUE(updatefix::writeFile(source + "/contents/payload.txt", updatefix::Bytes(payload.begin(), payload.end())));
    updatefix::UpdateBin package;
    package.version = 110;
    package.prefix = std::string(kStick) + "update";
    package.container = updatefix::zipFolder(source, {"contents"}, kContainerPassword);
    ASSERT_FALSE(package.container.empty()) << "zip";
    EXPECT_TRUE(updatefix::writeFile(board + kStick + "UPDATE.BIN", updatefix::encode(package)));
    EXPECT_EQ(std::system(("rm -rf '" + source + "'").c_str()), 0);
  };
  return options;
}

void updateBinInstalls(Instrument& in) {
  ASSERT_TRUE(in.plugStick()) << "the USB mark does not show";
  runSystemUpdate(in, ".10");  // 1.10, whose first digit falls off the line
  if (testing::Test::HasFatalFailure()) return;
  // The script ran, line by line, with the package's files; nothing of the package is left on
  // the stick.
  EXPECT_EQ(in.file("/home/root/tmp/payload-installed.txt"), "the package's payload\n");
  EXPECT_EQ(in.file("/home/root/tmp/update-ran.txt"), "updated\n");
  EXPECT_FALSE(in.exists(std::string(kStick) + "update.tm62__container.zip")) << "the container is left";
  EXPECT_FALSE(in.exists(std::string(kStick) + ".tm62_updater")) << "the updater folder is left";
}

}  // namespace instrument
