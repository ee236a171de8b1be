// The host board's screen: the frames the instrument sends the panel, read back into the text
// of the dot lines, the named fields and the LED states. The dot lines are drawn by the
// instrument's own renderer and read against the kit's own glyph table, so the two agree on
// every font, kerning and edge; a line drawn wrong reads as no text. The whole program's
// start-up screen shows the style and its tempo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "hostboard/PanelSwitches.h"
#include "hostboard/Screen.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A dot-line frame (command 20 upper, 21 lower) of the text as the instrument renders it.
Bytes lineFrame(int nCommand, const char* pszText, int nFont = 1, int nAlign = 1) {
  Bytes v = {0xF0, 0x41, 0x0C, uint8_t(nCommand)};
  uint8_t aby[kLcdLineColumns] = {};
  api::lcd::renderText(pszText, aby, kLcdLineColumns, nFont, nAlign);
  v.insert(v.end(), aby, aby + kLcdLineColumns);
  return v;
}

// A three-character field frame (6 tempo, 13 upper number, 14 lower number); '.' after a
// character lights its dot.
Bytes fieldFrame(int nCommand, const std::string& sChars) {
  Bytes v = {0xF0, 0x06, 0x0C, uint8_t(nCommand)};
  for (size_t i = 0; i < sChars.size(); ++i) {
    const bool bDot = i + 1 < sChars.size() && sChars[i + 1] == '.';
    v.push_back(uint8_t(sChars[i]));
    v.push_back(bDot ? 1 : 0);
    if (bDot) ++i;
  }
  return v;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes v;
  for (const Bytes& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct FakeClock {
  int64_t ms = 1000;
  hostboard::Screen::Clock fn() {
    return [this] { return ms; };
  }
};

struct LineCase {
  const char* text;
  int font, align;
  const char* shown;  // as the screen reads it
};

TEST(HostBoardScreen, ReadsTheDotLinesInEveryFontKerningAndAlignment) {
  const LineCase kCases[] = {
      {"Fixture Pop", 1, 1, "Fixture Pop"},
      {"AT P. Type", 1, 0, "AT P. Type"},               // kerned pairs close up and overlap
      {"  Style Level", 1, 0, "Style Level"},           // leading blanks do not show
      {"See You !", 3, 2, "See You !"},                 // the normal font without kerning
      {"USB Memory 12", 2, 1, "USB Memory 12"},         // the small font
      {"Caf\xE9 \xC7" "a", 2, 0, "Caf\xC3\xA9 \xC3\x87" "a"},  // its accented letters
      {"PXS 001 OK", 2, 1, "PXS 001 OK"},               // its 0 and O are drawn alike
      {"Style PXS 001", 1, 1, "Style PXS 001"},         // 68 columns: both edges cut a column
      {"Jazz Ballad Slow Rock", 1, 0, "Jazz Ballad S"},  // cut at the right: three columns tell an S
      {"Jazz Ballad Slow Rock", 1, 2, "ad Slow Rock"},   // one column left of an l could be many
      {"Fixture Waltz", 1, 1, "ixture Waltz"},           // and so could two of an F
      {"", 1, 1, ""},
  };
  for (const LineCase& c : kCases) {
    hostboard::Screen oScreen;
    oScreen.feed(lineFrame(20, c.text, c.font, c.align));
    EXPECT_EQ(oScreen.field("Upper line"), c.shown) << c.text << " font " << c.font << " align " << c.align;
  }
}

TEST(HostBoardScreen, ALineDrawnWrongShowsAsItsDots) {
  // One row too low: the renderer's fault shows, never a wrong text.
  Bytes v = lineFrame(21, "Pop", 1, 0);
  for (size_t i = 4; i < v.size(); ++i) v[i] = uint8_t(v[i] >> 1);
  hostboard::Screen oScreen;
  oScreen.feed(v);
  const std::string s = oScreen.field("Lower line");
  ASSERT_EQ(s.size(), size_t(kLcdLineColumns) + 2) << s;
  EXPECT_EQ(s.front(), '[');
  EXPECT_EQ(s.find("Pop"), std::string::npos);
  // A level bar reads as its picture too.
  hostboard::Screen oBar;
  Bytes vBar = {0xF0, 0x41, 0x0C, 0x15};
  for (int i = 0; i < kLcdLineColumns; ++i) vBar.push_back(i < 10 ? 0x7E : 0);
  oBar.feed(vBar);
  EXPECT_EQ(oBar.field("Lower line"), "[##########" + std::string(kLcdLineColumns - 10, ' ') + "]");
}

TEST(HostBoardScreen, TheTextRenderingOfAWholeScreen) {
  FakeClock tClock;
  hostboard::Screen oScreen(tClock.fn());
  oScreen.feed(join({
      lineFrame(20, "Style PXS 001"), lineFrame(21, "Fixture Pop"),
      fieldFrame(13, "001"), fieldFrame(14, "A05"), {0xF0, 0x02, 0x0C, 0x0C, 'B', 0},
      fieldFrame(6, " 95"),
      {0xF0, 0x07, 0x0C, 0x0A, '0', 0, '0', 0, '3', 0, 0x01},      // measure 3 before the bar: minus
      {0xF0, 0x01, 0x0C, 0x09, 0x04},                              // the third beat mark
      {0xF0, 0x08, 0x0C, 0x0B, 'C', 0, 'E', 0, 0x30, 0x01, 0, 0},  // C minor 7 over E: 0x20 | 0x10 | 0x02 << 7
      {0xF0, 0x02, 0x0C, 0x05, 0, 1}, {0xF0, 0x02, 0x0C, 0x05, 4, 2}, {0xF0, 0x02, 0x0C, 0x05, 8, 1},
      {0xF0, 0x01, 0x0C, 0x07, 1}, {0xF0, 0x01, 0x0C, 0x08, 1}, {0xF0, 0x02, 0x0C, 0x04, 1, 1},
      {0xF0, 0x02, 0x0C, 0x03, 7, 0}, {0xF0, 0x01, 0x0C, 0x13, 24}, {0xF0, 0x01, 0x0C, 0x10, 0xFF},
      {0xF0, 0x01, 0x0C, 0x12, 24}, {0xF0, 0x01, 0x0C, 0x12, 28}, {0xF0, 0x01, 0x0C, 0x12, 31},
      {0xF0, 0x01, 0x0C, 0x11, 28},
      {0xF0, 0x02, 0x0E, 0x01, 0, 127},   // STYLE
      {0xF0, 0x02, 0x0E, 0x01, 17, 80},   // UPPER 1 dimmed
      {0xF0, 0x02, 0x0E, 0x01, 13, 127},  // START/STOP, flashing on the beat
      {0xF0, 0x02, 0x0E, 0x06, 13, 127},
      {0xF0, 0x02, 0x0E, 0x02, 4, 127},   // MEDIA blinking
      {0xF0, 0x02, 0x0E, 0x01, 6, 127},   // VARI 1/2 green
  }));
  EXPECT_EQ(oScreen.text(),
            "Upper line:   Style PXS 001\n"
            "Lower line:   Fixture Pop\n"
            "Upper number: 001   Lower number: A05   Bank: B\n"
            "Tempo: 95   Measure: -003   Beat: ..*.   Chord: Cm7/E\n"
            "Marks: STYLE, SOUND (active), STOP\n"
            "Icons: note =, tempo lock, USB (blinking), battery 3 bars, split C4\n"
            "Keys: C4 G4\n"
            "LEDs: STYLE, MEDIA (blinking), VARI 1/2 (G), START/STOP (flashing), UPPER 1 (dim)\n");
  // The flashing ends once the flashes stop; the LED stays lit.
  const uint64_t uRevision = oScreen.revision();
  tClock.ms += hostboard::Screen::kFlashHoldMs;
  oScreen.refresh();
  EXPECT_GT(oScreen.revision(), uRevision);
  const hostboard::LedState tStartStop = oScreen.led("START/STOP");
  EXPECT_EQ(tStartStop.level, 127);
  EXPECT_FALSE(tStartStop.flashing);
  EXPECT_EQ(tStartStop.flashes, 1);
  EXPECT_NE(oScreen.field("LEDs").find("START/STOP, UPPER 1"), std::string::npos) << oScreen.field("LEDs");
  // Clear-all darkens the display, not the LEDs.
  oScreen.feed({0xF0, 0x01, 0x0C, 0x00, 0x00});
  EXPECT_EQ(oScreen.field("Upper line"), "");
  EXPECT_EQ(oScreen.field("Tempo"), "");
  EXPECT_EQ(oScreen.field("Icons"), "");
  EXPECT_TRUE(oScreen.led("STYLE").lit());
  EXPECT_NE(oScreen.text().find("Tempo: -   Measure: -"), std::string::npos) << oScreen.text();
}

struct FieldCase {
  Bytes frame;
  const char* field;
  const char* shown;
};

TEST(HostBoardScreen, ReadsEachFieldAsThePlayerSeesIt) {
  const FieldCase kCases[] = {
      {fieldFrame(6, "120"), "Tempo", "120"},
      {fieldFrame(6, "1.05"), "Tempo", "1.05"},  // the system version at start-up in boot mode 1
      {{0xF0, 0x07, 0x0C, 0x0A, '0', 0, '0', 0, '0', 0, 0}, "Measure", "000"},
      {{0xF0, 0x07, 0x0C, 0x0A, '1', 0, '/', 0, 'C', 0, 0x0B}, "Measure", "+1/C#"},  // octave +1, key C#
      {{0xF0, 0x07, 0x0C, 0x0A, '0', 0, '/', 1, 'B', 0, 0x04}, "Measure", "0/.Bb"},  // key -2: the dot of '/'
      {{0xF0, 0x01, 0x0C, 0x09, 0x0F}, "Beat", "****"},
      {{0xF0, 0x01, 0x0C, 0x09, 0x3F}, "Beat", "******"},
      {{0xF0, 0x08, 0x0C, 0x0B, 'F', 0, 0, 0, 0x02, 0x81, 0, 0}, "Chord", "F#7(9)"},
      {{0xF0, 0x08, 0x0C, 0x0B, 'B', 0, 0, 0, 0x01, 0x08, 0, 0}, "Chord", "Bbdim"},
      {{0xF0, 0x08, 0x0C, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0}, "Chord", ""},
      {{0xF0, 0x02, 0x0C, 0x0C, ' ', 0}, "Bank", ""},
      {fieldFrame(13, "M.05"), "Upper number", "M.05"},
      {{0xF0, 0x02, 0x0C, 0x03, 1, 1}, "Icons", "battery 1 bar (alert)"},
      {{0xF0, 0x01, 0x0C, 0x0F, 0x05}, "Icons", "cursors 1 3"},
      {{0xF0, 0x01, 0x0C, 0x10, 31}, "Icons", "keyboard picture 31"},
      {{0xF0, 0x02, 0x0E, 0x05, 3, 0}, "Icons", "test pattern 3"},
      {{0xF0, 0x02, 0x0C, 0x05, 9, 1}, "Marks", "PLAY"},
      {{0xF0, 0x02, 0x0E, 0x07, 127, 0}, "LEDs", "all red"},
      {{0xF0, 0x02, 0x0E, 0x04, 31, 127}, "LEDs", "SET LIST 2 (stored)"},
      {{0xF0, 0x02, 0x0E, 0x01, 35, 64}, "LEDs", "TAP TEMPO (dim)"},
  };
  for (const FieldCase& c : kCases) {
    hostboard::Screen oScreen;
    oScreen.feed(c.frame);
    EXPECT_EQ(oScreen.field(c.field), c.shown) << hostboard::PanelSimulator::hex(c.frame);
  }
}

TEST(HostBoardScreen, MalformedAndTruncatedFramesChangeNothing) {
  hostboard::Screen oScreen;
  oScreen.feed(join({fieldFrame(6, "120"), lineFrame(20, "Pop"), {0xF0, 0x02, 0x0E, 0x01, 13, 127}}));
  const std::string sBefore = oScreen.text();
  const Bytes kBad[] = {
      {0x12, 0x34},                                  // stray bytes
      {0xF0, 0x05, 0x0C, 0x06, '9', 0, '9', 0, '9'},  // tempo with the wrong length
      {0xF0, 0x06, 0x0C, 0x06, 0xB1, 0, '2', 0, '0', 0},  // no character code
      {0xF0, 0x01, 0x33, 0x00, 0x00},                // no such group
      {0xF0, 0x01, 0x0C, 0x02, 0x00},                // no such LCD command
      {0xF0, 0x02, 0x0E, 0x01, 40, 127},             // no such LED
      {0xF0, 0x02, 0x0C, 0x05, 11, 1},               // no such mark
      {0xF0, 0x41},                                  // cut after the length
  };
  for (const Bytes& v : kBad) oScreen.feed(v);
  EXPECT_EQ(oScreen.text(), sBefore);
  // A frame cut short inside its data gives way to the whole frame after it.
  oScreen.feed(join({{0xF0, 0x06, 0x0C, 0x06, '9', 0}, fieldFrame(13, "042")}));
  EXPECT_EQ(oScreen.field("Upper number"), "042");
  EXPECT_EQ(oScreen.field("Tempo"), "120");
  // A frame in pieces counts once it is whole; the other line stays.
  const Bytes v = lineFrame(21, "Waltz 3/4");
  oScreen.feed(v.data(), 30);
  EXPECT_EQ(oScreen.field("Lower line"), "");
  oScreen.feed(v.data() + 30, v.size() - 30);
  EXPECT_EQ(oScreen.field("Lower line"), "Waltz 3/4");
  EXPECT_EQ(oScreen.field("Upper line"), "Pop");
  const hostboard::ScreenView tView = oScreen.view();
  EXPECT_GE(tView.malformedFrames, 5u);
  EXPECT_TRUE(tView.led("START/STOP").lit());
}

TEST(HostBoardScreen, TheSwitchTableNamesEverySwitchAndLed) {
  EXPECT_EQ(hostboard::findPanelSwitch("start/stop")->id, 8);
  EXPECT_EQ(hostboard::findPanelSwitch("8")->id, 8);
  EXPECT_EQ(hostboard::findPanelSwitch("  vari   1/2 ")->id, 3);
  EXPECT_EQ(hostboard::findPanelSwitch("7 (10Key)")->id, 37);
  EXPECT_EQ(hostboard::panelSwitchByName("7")->id, 37);
  EXPECT_EQ(hostboard::findPanelSwitch("- (10key)")->id, 40);
  EXPECT_TRUE(hostboard::findPanelSwitch("POWER")->onKeyScanner);
  EXPECT_EQ(hostboard::findPanelSwitch("50"), nullptr);
  EXPECT_EQ(hostboard::findPanelSwitch("SONG (R)"), nullptr);
  // Every LED has one name, and the name finds it again.
  for (int nLed = 0; nLed < hostboard::kPanelLeds; ++nLed) {
    const std::string sName = hostboard::panelLedName(nLed);
    ASSERT_FALSE(sName.empty()) << nLed;
    EXPECT_EQ(hostboard::panelLedByName(sName), nLed) << sName;
  }
  EXPECT_EQ(hostboard::panelLedName(2), "SONG (G)");
  EXPECT_EQ(hostboard::panelLedByName("intro (r)"), 11);
  EXPECT_EQ(hostboard::panelLedByName("GRAND PIANO"), hostboard::kNoLed);
}

// The whole program: the start-up screen shows the first style, its tempo and the stopped
// transport, in the screen file as well.
TEST(HostBoardScreen, TheInstrumentsStartUpScreen) {
  char szFolder[] = "/tmp/m52600-screenXXXXXX";
  ASSERT_NE(mkdtemp(szFolder), nullptr);
  const std::string sBoard = szFolder;
  ASSERT_TRUE(hostboard::makeBoard(sBoard, M52600_SOURCE_DIR, M52600_BUILD_DIR, M52600_EMULATOR));
  bool bShown = false;
  std::string sFile;
  {
    hostboard::PanelSimulator oPanel(sBoard, {});
    hostboard::KeyScannerSimulator oKeys(sBoard, {});
    ASSERT_TRUE(oPanel.ok() && oKeys.ok());
    hostboard::InstrumentRun oRun(sBoard, M52600_BUILD_DIR, M52600_EMULATOR);
    ASSERT_TRUE(oRun.start());
    bShown = oPanel.screen().waitFor(
        [](const hostboard::ScreenView& v) {
          return v.field("Upper line").find("Style") != std::string::npos && !v.field("Tempo").empty() &&
                 v.field("Marks").find("STOP") != std::string::npos;
        },
        60000);
    EXPECT_TRUE(bShown) << oPanel.screen().text() << oRun.output();
    const std::string sText = oPanel.screen().text();
    for (int i = 0; i < 100 && sFile != sText; ++i) {
      usleep(20000);
      std::ifstream oIn(sBoard + "/host/screen.txt");
      std::stringstream ss;
      ss << oIn.rdbuf();
      sFile = ss.str();
    }
    EXPECT_EQ(sFile, sText);
    EXPECT_EQ(oRun.quit(), 0) << oRun.output();
  }
  if (!HasFailure()) std::system(("rm -rf " + sBoard + " " + sBoard + ".make-board.log").c_str());
}

}  // namespace
