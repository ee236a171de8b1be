// The host board's console: note and chord names, and the bytes its commands put on the panel
// and key-scanner lines, read at the instrument's end of each line.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostboard/Console.h"
#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/MusicNames.h"
#include "hostboard/PanelSimulator.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A key is 12 * (octave + 1) plus the semitone, so C4 is 60 and G9 is 127. The octave belongs to
// the letter before its accidental applies: Cb4 is 60 - 1 = 59 and B#3 is 59 + 1 = 60. Results
// outside 0 to 127, such as Cb-1 and G#9, give -1 just as unreadable text does.
TEST(MusicNames, NotesByNameOrNumber) {
  const struct {
    const char* text;
    int key;
  } cases[] = {{"C4", 60}, {"c4", 60}, {"C-1", 0}, {"G9", 127}, {"A4", 69}, {"F#3", 54}, {"Bb2", 46},
               {"Cb4", 59}, {"B#3", 60}, {"Cb-1", -1}, {"60", 60}, {"0", 0}, {"127", 127}, {"128", -1}, {"G#9", -1},
               {"H4", -1}, {"C", -1}, {"C10", -1}, {"4C", -1}, {"", -1}, {"C4x", -1}, {"-3", -1}};
  for (const auto& c : cases) EXPECT_EQ(c.key, hostboard::parseNote(c.text)) << c.text;
}

// The chord takes the highest octave that keeps every key below the split. C at 66 would be 60,
// 64, 67, and 67 is too high, so it drops to 48, 52, 55. A slash bass is the nearest such note
// below the root, a full octave down for C/C. A name that can't be read gives no keys.
TEST(MusicNames, ChordsBelowTheSplitPoint) {
  const struct {
    const char* name;
    int split;
    std::vector<int> keys;
  } cases[] = {
      {"C", 60, {48, 52, 55}},
      {"Cm7", 60, {48, 51, 55, 58}},
      {"Am", 60, {45, 48, 52}},  // A3's chord would reach the split: an octave lower
      {"G7", 60, {43, 47, 50, 53}},
      {"F#maj7", 60, {42, 46, 49, 53}},
      {"Bbsus4", 60, {46, 51, 53}},
      {"Ddim7", 60, {50, 53, 56, 59}},
      {"Eaug", 60, {40, 44, 48}},
      {"C/E", 60, {40, 48, 52, 55}},  // the bass below the chord
      {"C/C", 60, {36, 48, 52, 55}},
      {"C", 66, {48, 52, 55}},
      {"C", 54, {36, 40, 43}},
      {"Cmaj9", 60, {}},
      {"X", 60, {}},
      {"C/", 60, {}},
      {"C/Q", 60, {}},
      {"", 60, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.keys, hostboard::chordKeys(c.name, c.split)) << c.name << " split " << c.split;
}

// The instrument's ends of both lines, read as the console writes into them.
class ConsoleTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so m_root must stay above the simulators
  // that take it. The lines are opened in the body, once both simulators exist.
  ConsoleTest() : m_root(MakeRoot()), m_panel(m_root, {}), m_keys(m_root, {}) {
    m_panelLine = open((m_root + "/dev/ttymxc2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_keyLine = open((m_root + "/dev/ttymxc1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_out = std::tmpfile();
  }
  ~ConsoleTest() override {
    close(m_panelLine);
    close(m_keyLine);
    std::fclose(m_out);
    std::system(("rm -rf '" + m_root + "'").c_str());
  }
  static std::string MakeRoot() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/m52600-consoleXXXXXX";
    return mkdtemp(name) ? name : "";
  }
  // What arrived on a line until it was quiet for 150 ms.
  static Bytes Read(int fd) {
    Bytes bytes;
    uint8_t buffer[256];
    // The 150 ms start again after each read, so bytes arriving in several pieces are gathered
    // together. A line that stays silent costs one full timeout and gives an empty result.
    for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 150) > 0;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
  // Answers what was printed since the last call, because the file is emptied each time. Rewinding
  // before the truncation matters: the next output would otherwise land at the old offset, behind
  // a gap of zero bytes.
  std::string Printed() {
    std::fflush(m_out);
    std::string text;
    std::rewind(m_out);
    for (int c; (c = std::fgetc(m_out)) != EOF;) text += char(c);
    std::rewind(m_out);
    (void)!ftruncate(fileno(m_out), 0);
    return text;
  }

  std::string m_root;
  hostboard::PanelSimulator m_panel;
  hostboard::KeyScannerSimulator m_keys;
  int m_panelLine = -1, m_keyLine = -1;
  std::FILE* m_out = nullptr;
};

TEST_F(ConsoleTest, CommandsBecomeTheControllersFrames) {
  ASSERT_TRUE(m_panel.ok() && m_keys.ok());
  ASSERT_GE(m_panelLine, 0);
  ASSERT_GE(m_keyLine, 0);
  hostboard::Console console(m_panel, m_keys, nullptr, m_out);
  // The order of the cases matters, as one console runs them all and remembers the chord it holds:
  // C7 first lifts the four keys of Cm7, the first release lifts those of C7, and the second finds
  // nothing to lift. Values travel in seven bits, so dial -1 is sent as 0x7F and slider 16383 as
  // 127 * 128 + 127, two bytes of 0x7F. Without a velocity, key uses 100.
  const struct {
    const char* line;
    Bytes panel, keys;
  } cases[] = {
      {"switch START/STOP", {0x80, 8, 0x7F, 0x80, 8, 0}, {}},
      {"switch vari 1/2", {0x80, 3, 0x7F, 0x80, 3, 0}, {}},
      {"switch SET LIST 2 down", {0x80, 27, 0x7F}, {}},
      {"switch SET LIST 2 up", {0x80, 27, 0}, {}},
      {"switch 8", {0x80, 8, 0x7F, 0x80, 8, 0}, {}},
      {"switch 8 1", {0x80, 8, 0x7F}, {}},  // the host board's numeric form: down, then up
      {"switch 8 0", {0x80, 8, 0}, {}},
      {"switch 3 (10Key)", {0x80, 33, 0x7F, 0x80, 33, 0}, {}},
      {"switch POWER", {}, {0xB0, 1, 1, 0xB0, 1, 0}},  // the key scanner's button
      {"dial +3", {0x90, 0, 3}, {}},
      {"dial -1", {0x90, 0, 0x7F}, {}},
      {"dial 1 2", {0x90, 1, 2}, {}},
      {"slider 16383", {0xA0, 0x7F, 0x7F}, {}},
      {"key C4", {}, {0x90, 60, 100}},
      {"key F#3 64", {}, {0x90, 54, 64}},
      {"keyoff 60", {}, {0x80, 60, 0x40}},
      {"chord Cm7", {}, {0x90, 48, 90, 0x90, 51, 90, 0x90, 55, 90, 0x90, 58, 90}},
      {"chord C7", {}, {0x80, 48, 0x40, 0x80, 51, 0x40, 0x80, 55, 0x40, 0x80, 58, 0x40,  // all up, then
                        0x90, 48, 90, 0x90, 52, 90, 0x90, 55, 90, 0x90, 58, 90}},      // the new chord
      {"release", {}, {0x80, 48, 0x40, 0x80, 52, 0x40, 0x80, 55, 0x40, 0x80, 58, 0x40}},
      {"release", {}, {}},
      {"# a comment", {}, {}},
      {"switch NO SUCH", {}, {}},
      {"chord Hm", {}, {}},
      {"key X9", {}, {}},
  };
  for (const auto& c : cases) {
    // Both lines are read after each command, so bytes sent to the wrong line, or left over from
    // an earlier case, fail the case at hand.
    console.run(c.line);
    EXPECT_EQ(c.panel, Read(m_panelLine)) << c.line;
    EXPECT_EQ(c.keys, Read(m_keyLine)) << c.line;
  }
  const std::string printed = Printed();
  for (const char* message : {"no switch \"NO SUCH\"", "no chord named \"Hm\"", "key: no such note"})
    EXPECT_NE(std::string::npos, printed.find(message)) << printed;
}

TEST_F(ConsoleTest, NoteGoesUpAfterItsTimeAndWaitsPauseTheReader) {
  ASSERT_GE(m_keyLine, 0);
  hostboard::Console console(m_panel, m_keys, nullptr, m_out);
  const int64_t start = hostboard::monotonicNs();
  // A resumeNs of 0 means the reader may go on at once; the key is lifted later, through tick().
  EXPECT_EQ(0, console.run("note E5 0.2 80").resumeNs);
  EXPECT_EQ((Bytes{0x90, 76, 80}), Read(m_keyLine));
  console.tick();
  while (hostboard::monotonicNs() - start < 250000000) usleep(10000);
  // At least 250 ms have passed since the start, beyond the note's 0.2 s, so the key has to be up
  // after this tick.
  console.tick();
  EXPECT_EQ((Bytes{0x80, 76, 0x40}), Read(m_keyLine));

  const hostboard::Console::SNext wait = console.run("wait 1.5");
  // resumeNs is a point on the monotonic clock, not a duration, hence the subtraction; the
  // tolerance is 0.1 s.
  EXPECT_NEAR(1.5e9, double(wait.resumeNs - hostboard::monotonicNs()), 1e8);
  EXPECT_FALSE(wait.until);
  const hostboard::Console::SNext led = console.run("waitled START/STOP on 2");
  // A wait for an LED hands back a condition for the caller to poll, where a plain wait leaves
  // until empty.
  ASSERT_TRUE(led.until);
  EXPECT_FALSE(led.until());  // no frame has lit it
  // Lights LED 13 at 0x7F. LED and switch ids differ: START/STOP is LED 13 here but switch 8 in
  // the frames above.
  const uint8_t lit[] = {0xF0, 0x02, 0x0E, 0x01, 13, 0x7F};
  ASSERT_EQ(ssize_t(sizeof lit), write(m_panelLine, lit, sizeof lit));
  // The write returns before the simulator has necessarily read the frame, so the model is awaited
  // before the condition is asked again.
  EXPECT_TRUE(m_panel.waitFor([](const hostboard::PanelModel& m) { return m.ledLevel[13] != 0; }, 2000));
  EXPECT_TRUE(led.until());
  EXPECT_TRUE(console.run("quit").quit);
  // The console was built with a null third argument, so this command can only print its refusal.
  console.run("lua return 1");
  EXPECT_NE(std::string::npos, Printed().find("no instrument"));
}

}  // namespace
