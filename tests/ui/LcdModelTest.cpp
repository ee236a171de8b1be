/*
 * Drives the display model through its setters and checks the exact byte frames that reach a
 * simulated panel. A setter marks an element, the next updateLcd sends what is marked, and the rig
 * hands back the frames that arrived since it was last asked. Most tests compare those frames as
 * hex text; the thread and encoder tests read the state the panel ends with. The model is shared
 * by the whole process, so each test resets it before its first setter. Where the transpose
 * setting or the blink delay matters, a recorder replaces two of the display's calls for the
 * length of the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/ServiceTables.h"
#include "app/hub/ChordData.h"
#include "app/state/AppState.h"
#include "services/DeviceTestKit.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/core/DisplayCalls.h"

namespace {
using Lines = std::vector<std::string>;
namespace lcd = api::lcd;

// One row of a table run in order against the same model. State left by a row is still there for
// the next one, so moving a row can change what later rows must expect.
struct SCase {
  const char* m_pszName;
  std::function<void()> m_fnSet;  // followed by one updateLcd
  // The frames as hex text, in the order they are sent; an empty list demands that the update
  // sends nothing.
  Lines m_vFrames;
};

// Builds a chord from plain ints, with the three tensions packed two bits each, lowest first. For
// example 1 | 2 << 2 | 1 << 4 is 25 and unpacks to 1, 2, 1. A bass of 12 gives a chord whose frame
// has no bass letter.
application::chord::ChordData Chord(int nRoot, int nBass, int nType, int nTension = 0) {
  application::chord::ChordData t;
  t.root = uint8_t(nRoot);
  t.bass = uint8_t(nBass);
  t.type = uint8_t(nType);
  // The shift count is 2 * i and the mask applies last, so the expression reads as (nTension >> (2
  // * i)) & 3.
  for (int i = 0; i < 3; ++i) t.tension[i] = uint8_t(nTension >> 2 * i & 3);
  return t;
}

// Gives the hex text of a whole text-line frame that is dark except for the listed columns. The
// second header byte, 0x41, is the data length 65, one byte per column. Columns must lie in 0 to
// 64, since they index the vector unchecked; a column listed twice keeps its last value.
std::string Line(uint8_t byCommand, std::initializer_list<std::pair<int, uint8_t>> columns) {
  std::vector<uint8_t> v = {0xF0, 0x41, 0x0C, byCommand};
  v.resize(4 + 65, 0);
  for (const auto& c : columns) v[size_t(4 + c.first)] = c.second;
  return hostboard::PanelSimulator::hex(v);
}
// Like Line, but lights the first nColumns columns with one value and leaves the rest 0. A count
// of 0 gives a blank line; a count above 65 would write past the vector. Full volume is
// Filled(0x14, 64, 0x7E), so the 65th column stays dark.
std::string Filled(uint8_t byCommand, int nColumns, uint8_t byValue) {
  std::vector<uint8_t> v = {0xF0, 0x41, 0x0C, byCommand};
  v.resize(4 + 65, 0);
  for (int i = 0; i < nColumns; ++i) v[size_t(4 + i)] = byValue;
  return hostboard::PanelSimulator::hex(v);
}

// The display's calls as the program has them, with the transpose setting given by the test
// and the sound-name blink delay's cancels counted.
class DisplayRecorder {
 public:
  // Keeps the installed calls, then installs a copy with two entries replaced, so the other calls
  // go on working as before. The lambdas capture nothing and find the object through s_po, which
  // is why it is set before they are installed and why only one recorder may exist at a time.
  DisplayRecorder() : m_tSaved(ui_core::displayCalls()) {
    s_po = this;
    ui_core::DisplayCalls t = m_tSaved;
    t.transposeSetting = [] { return s_po->m_nTranspose; };
    t.cancelSoundNameBlinkDelay = [] { ++s_po->m_nCancels; };
    ui_core::installDisplayCalls(t);
  }
  // The saved calls go back first; clearing s_po before that would leave lambdas installed that
  // dereference null.
  ~DisplayRecorder() {
    ui_core::installDisplayCalls(m_tSaved);
    s_po = nullptr;
  }
  int m_nTranspose = 0;
  int m_nCancels = 0;

 private:
  static inline DisplayRecorder* s_po = nullptr;
  ui_core::DisplayCalls m_tSaved;
};

// Runs each row as set, update, compare. Taking the frames after every row also empties the rig,
// so a row sees only what its own calls sent, including frames from an updateLcd inside m_fnSet.
void RunCases(test::PanelRig& roRig, const SCase* pkCases, size_t uCount) {
  for (size_t i = 0; i < uCount; ++i) {
    const SCase& rk = pkCases[i];
    SCOPED_TRACE(rk.m_pszName);
    rk.m_fnSet();
    lcd::updateLcd();
    EXPECT_EQ(rk.m_vFrames, roRig.hexFrames());
  }
}
}  // namespace

// Covers the setters one by one, with their limits and odd input such as null text, negative
// numbers and out-of-range indexes.
LINK_TEST(LcdModelTest, SettersAndTheFramesOfTheNextUpdate) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  lcd::resetLcdModel();
  // Number fields send each character as a code followed by a dot flag. In the dot mask the lowest
  // bit belongs to the last character: "1.5" with mask 3 gives 31 00, 2E 01, 35 01, while "7" with
  // mask 4 dots the first. Measures from 0 down appear as 1 - n with the final flag set, so -2
  // shows 003 and flag 01. Beat position 0 lights count + 1 bits: beat(3, 0) is 0x0F.
  const SCase kaCases[] = {
      {"nothing marked", [] {}, {}},
      {"sent once", [] { lcd::tempoLock(true); lcd::updateLcd(); }, {"F0 01 0C 08 01"}},
      {"clear-all request", [] { lcd::clearAll(); }, {"F0 01 0C 00 00"}},
      {"tempo 120", [] { lcd::tempo(120); }, {"F0 06 0C 06 31 00 32 00 30 00"}},
      {"tempo 95", [] { lcd::tempo(95); }, {"F0 06 0C 06 20 00 39 00 35 00"}},
      {"one tempo character sends all three", [] { lcd::tempoDataString("7", 4); }, {"F0 06 0C 06 37 01 00 00 00 00"}},
      {"tempo text with dots", [] { lcd::tempoDataString("1.5", 3); }, {"F0 06 0C 06 31 00 2E 01 35 01"}},
      {"null tempo text is empty", [] { lcd::tempoDataString(nullptr, 7); }, {"F0 06 0C 06 00 00 00 00 00 00"}},
      {"measure 0", [] { lcd::measure(0); }, {"F0 07 0C 0A 30 00 30 00 31 00 01"}},
      {"measure -2", [] { lcd::measure(-2); }, {"F0 07 0C 0A 30 00 30 00 33 00 01"}},
      {"measure 12", [] { lcd::measure(12); }, {"F0 07 0C 0A 30 00 31 00 32 00 00"}},
      {"transpose value 0", [] { lcd::valueToMeasureTranspose(0); }, {"F0 07 0C 0A 30 00 30 00 30 00 00"}},
      {"transpose value -7", [] { lcd::valueToMeasureTranspose(-7); }, {"F0 07 0C 0A 30 00 30 00 37 00 01"}},
      {"measure text", [] { lcd::measureTransposeString("Ab"); }, {"F0 07 0C 0A 41 00 62 00 00 00 01"}},
      {"null measure text does nothing", [] { lcd::measureTransposeString(nullptr); }, {}},
      {"beat 3,0", [] { lcd::beat(3, 0); }, {"F0 01 0C 09 0F"}},
      {"beat 3,2", [] { lcd::beat(3, 2); }, {"F0 01 0C 09 04"}},
      {"beat 3,6", [] { lcd::beat(3, 6); }, {"F0 01 0C 09 04"}},
      {"beat 3,-1", [] { lcd::beat(3, -1); }, {"F0 01 0C 09 00"}},
      {"beat 0,0", [] { lcd::beat(0, 0); }, {"F0 01 0C 09 01"}},
      {"beat count past the byte", [] { lcd::beat(100, 0); }, {"F0 01 0C 09 FF"}},
      {"beat position past the byte", [] { lcd::beat(3, 40); }, {"F0 01 0C 09 00"}},
      {"beat position below -1", [] { lcd::beat(3, -5); }, {"F0 01 0C 09 00"}},
      {"volume 127", [] { lcd::volumeLevelDisp(127, 0); }, {Filled(0x14, 64, 0x7E)}},
      {"volume 1", [] { lcd::volumeLevelDisp(1, 0); }, {Filled(0x14, 1, 0x7E)}},
      {"volume 0", [] { lcd::volumeLevelDisp(0, 0); }, {Filled(0x14, 0, 0)}},
      {"volume huge", [] { lcd::volumeLevelDisp(2147483647, 1); }, {Filled(0x15, 64, 0x7E)}},
      {"encoder 0", [] { lcd::encoderCountDisp(0, 1); }, {Line(0x15, {{8, 0x81}, {32, 0xFF}, {56, 0x81}})}},
      {"encoder -40", [] { lcd::encoderCountDisp(-40, 1); },
       {[] {
         std::vector<std::pair<int, uint8_t>> v;
         std::string s = Filled(0x15, 0, 0);
         std::vector<uint8_t> f = {0xF0, 0x41, 0x0C, 0x15};
         f.resize(69, 0);
         // A count of -40 would start at column -8, so the bar is cut at the line's start and
         // covers columns 0 to 32.
         for (int x = 0; x <= 32; ++x) f[size_t(4 + x)] = 0x7E;
         // The marks are OR-ed in after the bar: columns 8 and 32 lie inside it and become 0xFF,
         // while 56 lies outside and stays 0x81.
         for (int x : {8, 32, 56}) f[size_t(4 + x)] |= 0x81;
         return hostboard::PanelSimulator::hex(f);
       }()}},
      {"sound number 1005", [] { lcd::soundNumber(1005); }, {"F0 06 0C 0E 41 00 30 00 35 00"}},
      {"sound number 5", [] { lcd::soundNumber(5); }, {"F0 06 0C 0E 30 00 30 00 35 00"}},
      {"style number 5", [] { lcd::styleNumber(5); }, {"F0 06 0C 0D 30 00 30 00 35 00"}},
      {"negative numbers stay 7-bit", [] { lcd::styleNumber(-5); lcd::soundNumber(-1234); },
       {"F0 06 0C 0D 30 00 30 00 2B 00", "F0 06 0C 0E 24 00 2D 00 2C 00"}},
      {"music style", [] { lcd::musicStyleNumber(7); }, {"F0 06 0C 0D 4D 01 30 00 37 00"}},
      {"song kinds", [] { lcd::songNumber(123, 1); lcd::updateLcd(); lcd::songNumber(45, 0); lcd::updateLcd(); lcd::songNumber(6, 9); },
       {"F0 06 0C 0D 31 00 32 00 33 00", "F0 06 0C 0D 44 01 34 00 35 00", "F0 06 0C 0D 44 01 30 00 36 00"}},
      {"effect page", [] { lcd::effectPageNumber(3); }, {"F0 06 0C 0D 46 00 58 01 33 00"}},
      {"setting page", [] { lcd::settingPageNumber(12); }, {"F0 06 0C 0D 50 01 31 00 32 00"}},
      {"media page", [] { lcd::mediaPageNumber(1, 2); }, {"F0 06 0C 0D 55 01 31 01 32 00"}},
      {"upper page", [] { lcd::upperPageNumber(4); }, {"F0 06 0C 0D 50 00 47 01 34 00"}},
      {"demo song", [] { lcd::demoSongNumber(9); }, {"F0 06 0C 0E 44 01 30 00 39 00"}},
      {"type OFF", [] { lcd::typeValue(0); }, {"F0 06 0C 0E 4F 00 46 00 46 00"}},
      {"type kind 2", [] { lcd::typeValue(12); }, {"F0 06 0C 0E 54 01 31 00 32 00"}},
      {"type other kind", [] { lcd::typeValue(3, 1); }, {"F0 06 0C 0E 54 00 59 01 33 00"}},
      {"step ---", [] { lcd::lowerStepNumber(-1); }, {"F0 06 0C 0E 2D 00 2D 00 2D 00"}},
      {"step 4", [] { lcd::lowerStepNumber(4); }, {"F0 06 0C 0E 53 00 54 01 34 00"}},
      {"sound text", [] { lcd::soundNumberString("ab", 2); }, {"F0 06 0C 0E 61 00 62 01 00 00"}},
      {"Latin-1 text keeps 7 bits", [] { lcd::styleNumberString("\xE9x"); }, {"F0 06 0C 0D 69 00 78 00 00 00"}},
      {"clear numbers", [] { lcd::clearLcdDispNumber(); }, {"F0 06 0C 0D 20 00 20 00 20 00", "F0 06 0C 0E 20 00 20 00 20 00"}},
      {"bank", [] { lcd::bank(1); lcd::updateLcd(); lcd::bank(-1); lcd::updateLcd(); lcd::bank(200); },
       {"F0 02 0C 0C 42 00", "F0 02 0C 0C 20 00", "F0 02 0C 0C 09 00"}},
      {"menu marks in index order", [] { lcd::menuDisp(9, 1); lcd::menuDisp(2, 2); lcd::menuDisp(0, 1); },
       {"F0 02 0C 05 00 01", "F0 02 0C 05 02 02", "F0 02 0C 05 09 01"}},
      {"menu marks outside 0..10 ignored", [] { lcd::menuDisp(11, 1); lcd::menuDisp(-1, 1); }, {}},
      {"USB blink alone", [] { lcd::usbBlink(true); }, {"F0 02 0C 04 00 01"}},
      {"battery", [] { lcd::batteryLevel(2, true); }, {"F0 02 0C 03 03 01"}},
      {"battery 9", [] { lcd::batteryLevel(9, false); }, {"F0 02 0C 03 07 00"}},
      {"battery below 0 does nothing", [] { lcd::batteryLevel(-1, true); }, {}},
      {"cursors low 4 bits", [] { lcd::cursors(0x35); }, {"F0 01 0C 0F 05"}},
      {"split point off", [] { lcd::splitPoint(-3); }, {"F0 01 0C 13 FF"}},
      {"outline", [] { lcd::keyboardOutline(255); }, {"F0 01 0C 10 FF"}},
      {"initial display",
       [] { lcd::initialDisplayLcd(); },
       {"F0 02 0C 05 06 01", "F0 02 0C 05 07 01", "F0 02 0C 05 0A 01", "F0 01 0C 07 01", "F0 01 0C 0F 00",
        "F0 01 0C 10 FF"}},
  };
  RunCases(oRig, kaCases, sizeof kaCases / sizeof kaCases[0]);
}

// Checks how roots, basses and transposed keys are spelled. The recorder supplies the transpose
// setting, 0 until a row changes it.
LINK_TEST(LcdModelTest, ChordAndTransposeNames) {
  test::RecordingSeams oSeams;
  DisplayRecorder oDisplay;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  lcd::resetLcdModel();
  // The spelling depends on the chord before, so these rows form one sequence. The byte after the
  // root letter is its accidental: 2 for sharp, as in C to C#, and 1 for flat, as in B to Bb.
  const SCase kaCases[] = {
      {"C major, first chord: row 0", [] { lcd::chord(Chord(0, 12, 0)); }, {"F0 08 0C 0B 43 00 00 00 00 00 00 00"}},
      {"then C#: sharps", [] { lcd::chord(Chord(1, 12, 0)); }, {"F0 08 0C 0B 43 00 00 00 02 00 00 00"}},
      {"then C: flats", [] { lcd::chord(Chord(0, 12, 0)); }, {"F0 08 0C 0B 43 00 00 00 00 00 00 00"}},
      {"then B: flats", [] { lcd::chord(Chord(11, 12, 0)); }, {"F0 08 0C 0B 42 00 00 00 00 00 00 00"}},
      {"then Bb: flats", [] { lcd::chord(Chord(10, 12, 0)); }, {"F0 08 0C 0B 42 00 00 00 01 00 00 00"}},
      {"then E: mixed", [] { lcd::chord(Chord(4, 12, 0)); }, {"F0 08 0C 0B 45 00 00 00 00 00 00 00"}},
      {"bass, type 3, tensions", [] { lcd::chord(Chord(4, 6, 3, 1 | 2 << 2 | 1 << 4)); },
       // root E, bass F# (row 0: accidental 2), 0x10 bass, 0x40 for type 3, 0xA2 << 7, tensions 5, 1, 3
       {"F0 08 0C 0B 45 00 46 00 58 D1 36 00"}},
      {"no chord clears the field", [] { lcd::chord(Chord(0, 12, 24)); }, {"F0 08 0C 0B 00 00 00 00 00 00 00 00"}},
      {"types past the table clear it too", [] { lcd::chord(Chord(0, 0, 30)); }, {"F0 08 0C 0B 00 00 00 00 00 00 00 00"}},
      {"octave +1, key 0", [] { lcd::transpose(1); }, {"F0 07 0C 0A 31 00 2F 00 43 00 03"}},
  };
  RunCases(oRig, kaCases, sizeof kaCases / sizeof kaCases[0]);
  // Input and expected frame for one transpose display. The frame holds the octave character, a
  // slash and the key letter, each with its dot flag, then a byte of signs in which 0x08 is the
  // sharp and 0x04 the flat.
  struct STranspose {
    int m_nOctave, m_nKey, m_nHalfTone;
    const char* m_pszFrame;
  };
  const STranspose kaTransposes[] = {
      {0, 12, 0, "F0 07 0C 0A 30 00 2F 00 43 01 00"},    // +12: C with the dot of character 3
      {-1, -1, 0, "F0 07 0C 0A 31 00 2F 01 42 00 01"},   // -1: B, the dot of character 2, minus
      {255, 1, 0, "F0 07 0C 0A 2D 00 2F 00 43 00 09"},   // C# with the sharp sign
      {0, 1, 2, "F0 07 0C 0A 30 00 2F 00 44 00 04"},     // flats: Db with the flat sign
      {0, 40, 0, "F0 07 0C 0A 30 00 2F 00 43 01 00"},    // a setting past 12 is taken as 12
      {0, -40, 0, "F0 07 0C 0A 30 00 2F 01 43 00 00"},   // past -12 as -12
  };
  for (const STranspose& rk : kaTransposes) {
    SCOPED_TRACE(rk.m_pszFrame);
    // Must be set before the field is drawn, because the display asks for the key through the
    // recorder and transpose itself is given only the octave.
    oDisplay.m_nTranspose = rk.m_nKey;
    lcd::setHalfTone(lcd::HalfTone(rk.m_nHalfTone));
    // Follows the valid mode directly, so the frame below also shows that the valid one stayed in
    // force: the row with mode 2 still spells its key Db.
    lcd::setHalfTone(lcd::HalfTone(7));  // ignored
    lcd::transpose(rk.m_nOctave);
    lcd::updateLcd();
    EXPECT_EQ(Lines{rk.m_pszFrame}, oRig.hexFrames());
  }
}

// The transpose field reads the application state's transpose through the display's calls.
LINK_TEST(LcdModelTest, TheTransposeFieldShowsTheApplicationStatesTranspose) {
  // No recorder here: the display's own calls have to stay installed, since the path from them to
  // the application state is what is being tested.
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  services::installServicePeers(app::programServicePeers());
  lcd::resetLcdModel();
  resetAppState();
  setTransposeSetting(3);
  // The half-tone mode lives in the model and decides between D# and Eb, so it is set explicitly
  // for the frame expected below.
  lcd::setHalfTone(lcd::HalfTone_Mixed);
  lcd::transpose(0);
  lcd::updateLcd();
  EXPECT_EQ(Lines{"F0 07 0C 0A 30 00 2F 00 44 00 08"}, oRig.hexFrames());  // octave 0, D#
  // The application state outlives this test, so the setting goes back to 0 for whatever runs next
  // in the process.
  setTransposeSetting(0);
}

// Marks 21 elements with one call each and expects 21 frames, which shows that the sending order
// is fixed by the model and not by the order of the setters.
LINK_TEST(LcdModelTest, UpdateSendsEveryMarkedElementOnceInTheDisplaysOrder) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  lcd::resetLcdModel();
  // Set in another order than they are sent.
  lcd::batteryLevel(1, false);
  lcd::clearAll();
  lcd::soundNameBlink(true);
  lcd::allOnMode(true);
  lcd::nameDispBlink(true);
  // The last argument picks the line: 0 is the upper one, command 20, and 1 the lower one, command
  // 21. The two are separate elements, so both frames must appear.
  lcd::nameDisp("A", 3, 0, 0);
  lcd::nameDisp("B", 3, 0, 1);
  lcd::splitPoint(30);
  lcd::keyboardOutline(2);
  lcd::cursors(1);
  lcd::soundNumber(1);
  lcd::styleNumber(2);
  lcd::bank(0);
  lcd::chord(Chord(0, 12, 1));
  lcd::measure(1);
  lcd::beat(1, 1);
  lcd::tempoLock(true);
  lcd::tempo(100);
  lcd::noteAndEqual(true);
  lcd::menuDisp(3, 1);
  lcd::usb(true);
  lcd::updateLcd();
  std::vector<int> vCommands;
  // Byte 3 of a frame, after F0, the length and 0C, is the command that names the element.
  for (const auto& f : oRig.frames()) vCommands.push_back(f[3]);
  EXPECT_EQ((std::vector<int>{4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 21, 20, 22, 1, 23, 0, 3}), vCommands);
  // An update takes the marks away with the frames it sends, so a second one without new setters
  // must be silent.
  lcd::updateLcd();
  EXPECT_TRUE(oRig.frames().empty());
}

// The async text calls send without a separate updateLcd.
LINK_TEST(LcdModelTest, AsyncTextsRenderCentredAndSendAtOnce) {
  test::RecordingSeams oSeams;
  DisplayRecorder oDisplay;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  lcd::resetLcdModel();
  // Left marked on purpose: the async call below must send this pending tempo too, ahead of its
  // text, which accounts for the two frames expected.
  lcd::tempo(120);
  lcd::displayValueAsync("I");  // font 1, centred: the 5-column I
  const std::vector<std::vector<uint8_t>> vFrames = oRig.frames();
  ASSERT_EQ(2u, vFrames.size());
  EXPECT_EQ(6, vFrames[0][3]);
  EXPECT_EQ(0x15, vFrames[1][3]);
  uint8_t abyExpected[65] = {};
  // Renders the same text directly with font 1 and alignment 1, so the check follows the font
  // tables instead of repeating glyph bytes.
  api::lcd::renderText("I", abyExpected, 65, 1, 1);
  EXPECT_TRUE(std::equal(abyExpected, abyExpected + 65, vFrames[1].begin() + 4));
  // Showing a value cancels a waiting sound-name blink exactly once.
  EXPECT_EQ(1, oDisplay.m_nCancels);
  EXPECT_TRUE(oSeams.take().empty());
  lcd::displayTitleAsync(nullptr);  // a null text is an empty line
  EXPECT_EQ(std::vector<std::string>{Filled(0x14, 0, 0)}, oRig.hexFrames());
}

// The UI thread and the script thread set and update the model while the key-scanner thread
// sends key marks: every frame arrives whole, and the panel ends with each element's last value.
LINK_TEST(LcdModelTest, ThreadsSettingAndUpdatingLeaveThePanelWithTheLastValues) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  lcd::resetLcdModel();
  // The final values checked below are all derived from this count, among them the texts "300" and
  // "299", which are written out by hand and must change with it.
  constexpr int kRounds = 300;
  // The transmit buffer drops what passes its cap, as it should when the line stalls; here a
  // thread starved on a loaded machine must not turn the check into one of that cap, so the
  // writers wait while the buffer is half full, as the panel's own senders never outrun it.
  const auto WaitForRoom = [] {
    while (panelPendingBytes() > kPanelPendingCap / 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // The counter runs on from earlier tests, so only its change during this one says anything.
  const uint32_t uDroppedBefore = panelDroppedSendCount();
  std::thread oUi([&] {
    for (int i = 0; i <= kRounds; ++i) {
      WaitForRoom();
      lcd::tempo(i);
      lcd::measure(i);
      lcd::menuDisp(i % 11, i % 3);
      // Updates are deliberately sparser than the setters, so values are overwritten while still
      // marked and the two writers' updates can overlap.
      if (i % 7 == 0) lcd::updateLcd();
    }
    // Needed because round 300 is not a multiple of 7: the last update inside the loop is at 294,
    // and later values would still be waiting.
    lcd::updateLcd();
  });
  std::thread oScript([&] {
    for (int i = 0; i <= kRounds; ++i) {
      WaitForRoom();
      lcd::styleNumber(i);
      lcd::soundNumber(kRounds - i);
      // Even rounds write the upper line and odd rounds the lower one, so the lines end as "300"
      // and "299".
      lcd::nameDisp(std::to_string(i).c_str(), 1, 1, i % 2);
      lcd::beat(4, i % 4);
      if (i % 5 == 0) lcd::updateLcd();
    }
    lcd::updateLcd();
  });
  std::thread oKeys([&] {
    for (int i = 0; i < kRounds; ++i) {
      WaitForRoom();
      // Two three-byte messages per round, one 0x90 and one 0x80, for keys 36 to 96 and 30 keys
      // apart. Each must give one key-mark frame, hence the 2 * kRounds expected at the end.
      const uint8_t aby[6] = {0x90, uint8_t(36 + i % 61), 100, 0x80, uint8_t(36 + (i + 30) % 61), 0};
      keyScannerParseInput(aby, sizeof aby);
    }
  });
  oUi.join();
  oScript.join();
  oKeys.join();
  // With both writers joined, this sends anything still marked before the panel's state is judged.
  lcd::updateLcd();
  uint8_t abyLine[65] = {};
  api::lcd::renderText("300", abyLine, 65, 1, 1);
  uint8_t abyLower[65] = {};
  api::lcd::renderText("299", abyLower, 65, 1, 1);
  // On a loaded machine the link may pause longer than a quiet wait: wait for the last lines.
  oRig.panel().waitFor(
      [&](const hostboard::PanelModel& t) {
        // All three conditions are needed: the text lines can be right while key marks are still
        // on their way. Running out of time is not reported here; the checks below then fail on
        // the model itself.
        return std::equal(abyLine, abyLine + 65, t.upperLine) && std::equal(abyLower, abyLower + 65, t.lowerLine) &&
               t.keyMarkFrames >= 2 * kRounds;
      },
      20000);
  oRig.frames();
  const hostboard::PanelModel m = oRig.panel().model();
  // A frame broken up by another thread's bytes would leave bytes the panel cannot place in any
  // frame.
  EXPECT_EQ(0u, m.strayBytes);
  EXPECT_EQ(uDroppedBefore, panelDroppedSendCount());
  // Reads exactly three characters, so the text passed in must have at least three.
  auto Codes = [](const char* psz) {
    return std::vector<uint16_t>{uint16_t(psz[0]), uint16_t(psz[1]), uint16_t(psz[2])};
  };
  EXPECT_EQ(Codes("300"), std::vector<uint16_t>(m.tempo, m.tempo + 3));
  EXPECT_EQ(Codes("300"), std::vector<uint16_t>(m.measure, m.measure + 3));
  EXPECT_EQ(Codes("300"), std::vector<uint16_t>(m.upper, m.upper + 3));
  // The script thread counts this number down, from 300 to 300 - 300.
  EXPECT_EQ(Codes("000"), std::vector<uint16_t>(m.lower, m.lower + 3));
  EXPECT_EQ(0x1F, m.beat);  // beat(4, 0) at i = 300
  // The last eleven rounds, 290 to 300, touch each menu index once, so each holds the value from
  // its own last round. Round 300, for example, leaves 300 % 3 = 0 at index 300 % 11 = 3.
  for (int i = kRounds - 10; i <= kRounds; ++i) EXPECT_EQ(i % 3, m.menu[i % 11]) << i;
  EXPECT_TRUE(std::equal(abyLine, abyLine + 65, m.upperLine));
  EXPECT_TRUE(std::equal(abyLower, abyLower + 65, m.lowerLine));
  EXPECT_EQ(2 * kRounds, m.keyMarkFrames);
}

// Checks every column for counts inside, at and beyond the ends of the line, on both lines.
LINK_TEST(LcdModelTest, EncoderCountBarGrowsFromTheCentreAndStopsAtTheLineEnds) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  lcd::resetLcdModel();
  // The bar's columns, inclusive; the marks at 8, 32 and 56 always light the top and bottom
  // pixels (0x81), and a mark inside the bar lights its whole column (0x7E | 0x81).
  struct SBar {
    // A count n spans columns 32 to 32 + n, cut to 0 to 64: 31 ends at 63, while 32 and 33 both
    // end at 64. The smallest int is included because negating it would overflow; it is written as
    // -2147483647 - 1 since 2147483648 does not fit an int.
    int m_nCount, m_nLine, m_nFrom, m_nTo;
  } const kaBars[] = {
      {0, 1, 32, 32},     {1, 1, 32, 33},    {-1, 1, 31, 32},     {24, 1, 32, 56},    {-24, 1, 8, 32},
      {31, 1, 32, 63},    {32, 1, 32, 64},   {33, 1, 32, 64},     {-32, 1, 0, 32},    {-33, 1, 0, 32},
      {1000000, 1, 32, 64}, {-2147483647 - 1, 1, 0, 32}, {5, 0, 32, 37},
  };
  for (const SBar& rk : kaBars) {
    SCOPED_TRACE(rk.m_nCount);
    lcd::encoderCountDisp(rk.m_nCount, rk.m_nLine);
    lcd::updateLcd();
    // The returned frames are not needed; the call comes first so that the update has arrived
    // before the model is read.
    oRig.frames();
    const hostboard::PanelModel tModel = oRig.panel().model();
    // Points into the local copy of the model, which therefore has to live as long as the column
    // loop.
    const uint8_t* pbyLine = rk.m_nLine == 1 ? tModel.lowerLine : tModel.upperLine;
    for (int x = 0; x < 65; ++x) {
      const bool bBar = x >= rk.m_nFrom && x <= rk.m_nTo;
      const bool bMark = x == 8 || x == 32 || x == 56;
      // For count 24 the bar is 32 to 56: column 40 expects 0x7E, column 56 expects 0xFF as bar
      // and mark together, and column 8 expects 0x81 as a mark alone.
      const int nExpected = (bBar ? 0x7E : 0) | (bMark ? 0x81 : 0);
      EXPECT_EQ(nExpected, pbyLine[x]) << "column " << x;
    }
  }
  // The count 0 on the lower line: column 32 in full, the top and bottom pixels of 8 and 56.
  lcd::encoderCountDisp(0, 1);
  lcd::updateLcd();
  oRig.frames();
  const hostboard::PanelModel tModel = oRig.panel().model();
  EXPECT_EQ(0xFF, tModel.lowerLine[32]);
  EXPECT_EQ(0x81, tModel.lowerLine[8]);
  EXPECT_EQ(0x81, tModel.lowerLine[56]);
  // The OR is 0 only when both neighbours are dark, so the bar for count 0 is exactly one column
  // wide.
  EXPECT_EQ(0, tModel.lowerLine[31] | tModel.lowerLine[33]);
}
