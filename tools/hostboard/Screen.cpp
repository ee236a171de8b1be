/*
 * Rebuilds what a player sees from the bytes sent to the panel. feed() passes bytes to the State,
 * which assembles and checks frames and applies them to its LCD and LED fields. render() then
 * turns these into named fields and text, and raises the revision when the text differs. One mutex
 * guards the state and the view, and a second one guards the listener, which is told of new text
 * after the first is released. refresh() has to be called regularly, because a flash ends by time
 * and not by a frame.
 */
#include "hostboard/Screen.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>

#include "hostboard/DotLineReader.h"

namespace hostboard {
namespace {

constexpr int kColumns = 65;
constexpr int kMenuMarks = 11;
constexpr uint8_t kOff = 255;  // keyboard picture and split point: none
constexpr uint8_t kGroupSystem = 0x7F, kGroupLed = 0x0E, kGroupAnalog = 0x0F, kGroupLcd = 0x0C;

// The data length of each LCD command; 0 for a command the panel does not have.
constexpr uint8_t kLcdLength[] = {1, 1, 0, 2, 2, 2, 6, 1, 1, 1, 7, 8, 2, 6, 6, 1, 1, 1, 1, 1, 65, 65, 1, 1};

// Needs just the four header bytes, so a wrong length is refused before its data is awaited. LED
// commands are checked by length alone, whatever their number.
bool fitsCommand(uint8_t byGroup, uint8_t byCommand, size_t uLength) {
  switch (byGroup) {
    case kGroupSystem: return byCommand <= 2 && uLength == 1;
    case kGroupLed: return uLength == 2;
    case kGroupAnalog: return (byCommand == 0 && uLength == 1) || (byCommand == 1 && (uLength == 1 || uLength == 13));
    case kGroupLcd: return byCommand < sizeof kLcdLength && kLcdLength[byCommand] && uLength == kLcdLength[byCommand];
    default: return false;
  }
}

// A character code of the number fields: an ASCII character, bit 8 the dot after it.
bool isCharCode(const uint8_t* pby) { return pby[0] < 0x80 && pby[1] <= 1; }

// The character codes an LCD frame carries must be codes.
bool charactersFit(uint8_t byCommand, const uint8_t* pbyData) {
  // Counts the two-byte codes at the start of the data; commands without characters keep 0 and
  // pass.
  int nCodes = 0;
  if (byCommand == 6 || byCommand == 10 || byCommand == 13 || byCommand == 14) nCodes = 3;
  if (byCommand == 11) nCodes = 2;
  if (byCommand == 12) nCodes = 1;
  for (int i = 0; i < nCodes; ++i)
    if (!isCharCode(pbyData + 2 * i)) return false;
  return true;
}

// Low byte first: 31 01 gives 0x131, the digit 1 with its dot.
uint16_t codeAt(const uint8_t* pby) { return uint16_t(pby[0] | pby[1] << 8); }

std::string trimmed(const std::string& s) {
  const size_t uFirst = s.find_first_not_of(' ');
  // Text of nothing but blanks has no first character to cut from.
  if (uFirst == std::string::npos) return "";
  return s.substr(uFirst, s.find_last_not_of(' ') - uFirst + 1);
}

// A number field's characters; a dark position reads as a blank.
std::string fieldText(const uint16_t* puCodes, int nCount) {
  std::string s;
  for (int i = 0; i < nCount; ++i) {
    const int c = puCodes[i] & 0x7F;
    // Codes 0, 0x131, 0x32 read as " 1.2", trimmed to "1.2". Control codes show as a question
    // mark.
    s += c == 0 ? ' ' : c < 32 || c == 127 ? '?' : char(c);
    if (puCodes[i] & 0x100) s += '.';
  }
  return trimmed(s);
}

// Bit 0 alone is a flat and bit 1 alone a sharp; both together, or neither, give no sign.
const char* accidental(uint32_t uBits) { return uBits == 1 ? "b" : uBits == 2 ? "#" : ""; }

std::string noteName(int nNote) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Note 60 is "C4": 60 % 12 = 0 and 60 / 12 - 1 = 4.
  return kNames[nNote % 12] + std::to_string(nNote / 12 - 1);
}

// A key mark or the split point: key 0 is C2 (MIDI note 36).
std::string keyName(int nKey) { return noteName(nKey + 36); }

// The chord symbol segments: the minor mark (bit 5), the major-seventh mark (bit 6) and the
// type pattern (bits 7-14) tell the chord type.
struct ChordShape {
  bool bMinor, bMajorSeventh;
  uint8_t byPattern;
  const char* pszSymbol;
};
// A shape must match in both marks and the full pattern, so the same pattern can stand in several
// rows: 0x02 is "7", "m7", "M7" or "mM7" depending on the marks.
constexpr ChordShape kChordShapes[] = {
    {false, false, 0x00, ""},      {false, false, 0x01, "6"},     {false, true, 0x02, "M7"},
    {false, true, 0xA2, "M7(b5)"}, {false, false, 0x04, "sus4"},  {false, false, 0x0C, "add9"},
    {false, true, 0x06, "M7sus4"}, {true, false, 0x00, "m"},      {true, false, 0x01, "m6"},
    {true, false, 0x02, "m7"},     {true, false, 0xA2, "m7(b5)"}, {true, true, 0x02, "mM7"},
    {false, false, 0x02, "7"},     {false, false, 0xA2, "7(b5)"}, {false, false, 0x06, "7sus4"},
    {false, false, 0x10, "dim"},   {false, true, 0x12, "dimM7"},  {false, false, 0x60, "aug"},
    {false, false, 0x62, "aug7"},  {false, true, 0x62, "M7(#5)"}, {false, false, 0xA0, "(b5)"},
    {false, false, 0x12, "dim7"},
};

// The tension segments: the ninth (bits 15-17), the eleventh (18-19), the thirteenth (20-21).
std::string tensions(uint32_t uFlags) {
  std::string s;
  // Adds one tension, with a comma after an earlier one. Bits that match none of the three values
  // show as a question mark.
  auto add = [&](uint32_t uBits, const char* pszFirst, uint32_t uFirst, const char* pszSecond, uint32_t uSecond,
                 const char* pszThird, uint32_t uThird) {
    if (!uBits) return;
    if (!s.empty()) s += ",";
    s += uBits == uFirst ? pszFirst : uBits == uSecond ? pszSecond : uBits == uThird ? pszThird : "?";
  };
  // Flags 0xC8000 hold 1 for the ninth and 3 for the eleventh, giving "(9,#11)". The zero in the
  // unused third place can't match, because zero bits return early.
  add(uFlags >> 15 & 7, "b9", 5, "9", 1, "#9", 3);
  add(uFlags >> 18 & 3, "11", 1, "#11", 3, "?", 0);
  add(uFlags >> 20 & 3, "b13", 3, "13", 1, "?", 0);
  return s.empty() ? s : "(" + s + ")";
}

// Root C with flags 0x120 has the minor mark and pattern 0x02, so it reads "Cm7". Adding bit 4 and
// a bass of G makes it "Cm7/G".
std::string chordText(uint16_t uRoot, uint16_t uBass, uint32_t uFlags) {
  if (!uRoot && !uFlags) return "";
  std::string s(1, char(uRoot & 0x7F ? uRoot & 0x7F : '?'));
  s += accidental(uFlags & 3);
  // Stays a question mark when no shape fits, so an unknown pattern is visible in the text.
  const char* pszSymbol = "?";
  for (const ChordShape& k : kChordShapes)
    if (k.bMinor == bool(uFlags & 0x20) && k.bMajorSeventh == bool(uFlags & 0x40) && k.byPattern == (uFlags >> 7 & 0xFF))
      pszSymbol = k.pszSymbol;
  s += pszSymbol + tensions(uFlags);
  if (uFlags & 0x10) s += "/" + std::string(1, char(uBass & 0x7F ? uBass & 0x7F : '?')) + accidental(uFlags >> 2 & 3);
  return s;
}

// The measure field also shows the transpose: a sign before it, a flat or sharp sign after.
std::string measureText(const uint16_t* puCodes, uint8_t byFlags) {
  const std::string sDigits = fieldText(puCodes, 3);
  if (sDigits.empty() && !byFlags) return "";
  // Bit 0 is the stroke of a minus and bit 1 completes it to a plus: flags 3 with the digit 2 read
  // "+2", flags 1 "-2". Bit 1 alone shows no sign.
  std::string s = (byFlags & 3) == 3 ? "+" : (byFlags & 1) ? "-" : "";
  s += sDigits;
  if (byFlags & 4) s += "b";
  if (byFlags & 8) s += "#";
  return s;
}

std::string beatText(uint8_t byBeat) {
  // Four places are shown at least, and more when a higher bit is set: 0x01 gives "*..." and 0x11
  // gives "*...*".
  int nMarks = 4;
  while (nMarks < 8 && byBeat >> nMarks) ++nMarks;
  std::string s;
  for (int i = 0; i < nMarks; ++i) s += byBeat >> i & 1 ? '*' : '.';
  return s;
}

void addItem(std::string& rs, const std::string& sItem) {
  if (!rs.empty()) rs += ", ";
  rs += sItem;
}

int64_t steadyMs() {
  // The steady clock doesn't jump when the system time is set, so flash times stay comparable.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The decoded panel, from raw bytes to the fields of the view. It has no lock of its own: feed()
// and refresh() reach it with the Screen's mutex held, and the constructor before the object is
// shared.
struct Screen::State {
  // What the LCD shows. The initial values are the cleared display, since the clear command
  // assigns a fresh Lcd.
  struct Lcd {
    uint8_t lines[2][kColumns] = {};  // upper, lower
    uint16_t tempo[3] = {}, measure[3] = {}, upper[3] = {}, lower[3] = {};
    uint16_t bank = 0, chordRoot = 0, chordBass = 0;
    uint32_t chordFlags = 0;
    uint8_t measureFlags = 0, beat = 0, noteAndEqual = 0, tempoLock = 0, cursors = 0;
    uint8_t outline = kOff, splitPoint = kOff;
    uint8_t menu[kMenuMarks] = {};
    uint8_t usb = 0, usbBlink = 0, batteryBars = 0, batteryAlert = 0;
    uint8_t nameBlink = 0, soundNameBlink = 0, allOn = 0;
    int testPattern = -1;
    bool keys[128] = {};
  };
  // The flash count goes on growing; whether the LED is flashing now follows from the time of the
  // last flash.
  struct Led {
    int level = 0;
    bool blinking = false, stored = false;
    int flashes = 0;
    int64_t lastFlashMs = 0;
  };
  // The last columns read and their text. Both start blank, so a dark line needs no reading.
  struct ReadLine {
    uint8_t columns[kColumns] = {};
    std::string text;  // as the screen shows it
  };

  Lcd lcd;
  Led leds[kPanelLeds];
  bool allRed = false, allGreen = false;
  ReadLine read[2];
  std::vector<uint8_t> frame;  // being assembled
  uint64_t frames = 0, malformed = 0, stray = 0;
  // Starts true so that the constructor's render() produces a first view.
  bool changed = true;  // since the last rendering
  // INT64_MAX while no LED is flashing, a time refresh() doesn't reach.
  int64_t flashEndsMs = INT64_MAX;  // when the next LED stops flashing

  void take(std::deque<uint8_t>& rqInput, int64_t nNowMs);
  void apply(const std::vector<uint8_t>& rkFrame, int64_t nNowMs);
  void applyLed(uint8_t byCommand, uint8_t byIndex, uint8_t byValue, int64_t nNowMs);
  void applyLcd(uint8_t byCommand, const uint8_t* d);
  const std::string& lineText(int nLine);
  bool flashing(const Led& rkLed, int64_t nNowMs) const {
    return rkLed.flashes > 0 && nNowMs - rkLed.lastFlashMs < Screen::kFlashHoldMs;
  }
  std::vector<ScreenField> fields(int64_t nNowMs);
};

// Frames: F0, length L, group, command, L data bytes. A header or frame that fits no command
// gives up its F0, and the bytes after it are read again.
void Screen::State::take(std::deque<uint8_t>& rqInput, int64_t nNowMs) {
  // An unfinished frame stays in the member between calls, so a frame may be split over several
  // feeds.
  while (!rqInput.empty()) {
    const uint8_t by = rqInput.front();
    rqInput.pop_front();
    if (frame.empty() && by != 0xF0) {
      ++stray;
      continue;
    }
    frame.push_back(by);
    if (frame.size() < 4) continue;
    // The header is judged as soon as it is complete and again with each further byte. A bad
    // length therefore can't swallow the frames behind it.
    const bool bFits = fitsCommand(frame[2], frame[3], frame[1]);
    if (bFits && frame.size() < size_t(frame[1]) + 4) continue;
    if (bFits && (frame[2] != kGroupLcd || charactersFit(frame[3], frame.data() + 4))) {
      apply(frame, nNowMs);
    } else {
      ++malformed;
      // Leaving out the F0 guarantees progress. F0 05 F0 01 7F 00 01 fails at its fourth byte: 05
      // F0 01 go back, 05 counts as stray, and the rest is read as a status request.
      rqInput.insert(rqInput.begin(), frame.begin() + 1, frame.end());
    }
    frame.clear();
  }
}

void Screen::State::apply(const std::vector<uint8_t>& f, int64_t nNowMs) {
  ++frames;
  // Set for system and analog frames too, although they alter nothing shown; render() then finds
  // the same text and reports no change.
  changed = true;
  if (f[2] == kGroupLed) applyLed(f[3], f[4], f[5], nNowMs);
  if (f[2] == kGroupLcd) applyLcd(f[3], f.data() + 4);
}

void Screen::State::applyLed(uint8_t byCommand, uint8_t byIndex, uint8_t byValue, int64_t nNowMs) {
  // Commands 5, 7 and 8 carry a value in the first data byte and not an LED number, so they are
  // handled before the range check.
  if (byCommand == 5) lcd.testPattern = byIndex;
  if (byCommand == 7) allRed = byIndex != 0;
  if (byCommand == 8) allGreen = byIndex != 0;
  if (byIndex >= kPanelLeds) return;
  Led& r = leds[byIndex];
  switch (byCommand) {
    // Setting a level, here or in command 1, also takes the stored mark away, but leaves blinking
    // to command 2.
    case 0: r.level = 0; r.stored = false; break;
    case 1: r.level = byValue; r.stored = false; break;
    case 2: r.blinking = byValue != 0; break;
    case 4: r.stored = true; break;
    case 6: ++r.flashes; r.lastFlashMs = nNowMs; break;
    default: break;
  }
}

// take() has checked the length for the command, so the fixed offsets and the 65-byte copies below
// stay inside the data.
void Screen::State::applyLcd(uint8_t byCommand, const uint8_t* d) {
  Lcd& m = lcd;
  auto codes = [&](uint16_t* puTo) {
    for (int i = 0; i < 3; ++i) puTo[i] = codeAt(d + 2 * i);
  };
  switch (byCommand) {
    // Also drops the key marks and the test pattern, which live in the Lcd. The LEDs are kept
    // outside it and stay as they are.
    case 0: m = Lcd{}; break;
    case 1: m.allOn = d[0]; break;
    case 3: m.batteryBars = d[0]; m.batteryAlert = d[1]; break;
    case 4: m.usb = d[0]; m.usbBlink = d[1]; break;
    case 5: if (d[0] < kMenuMarks) m.menu[d[0]] = d[1]; break;
    case 6: codes(m.tempo); break;
    case 7: m.noteAndEqual = d[0]; break;
    case 8: m.tempoLock = d[0]; break;
    case 9: m.beat = d[0]; break;
    case 10: codes(m.measure); m.measureFlags = d[6]; break;
    case 11:
      m.chordRoot = codeAt(d);
      m.chordBass = codeAt(d + 2);
      m.chordFlags = uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 24;
      break;
    case 12: m.bank = codeAt(d); break;
    case 13: codes(m.upper); break;
    case 14: codes(m.lower); break;
    // Four cursor bits are kept, the ones fields() lists as cursors 1 to 4.
    case 15: m.cursors = d[0] & 0x0F; break;
    case 16: m.outline = d[0]; break;
    // Key numbers from 128 up would fall outside the array.
    case 17: if (d[0] < 128) m.keys[d[0]] = false; break;
    case 18: if (d[0] < 128) m.keys[d[0]] = true; break;
    case 19: m.splitPoint = d[0]; break;
    case 20: std::memcpy(m.lines[0], d, kColumns); break;
    case 21: std::memcpy(m.lines[1], d, kColumns); break;
    case 22: m.nameBlink = d[0]; break;
    case 23: m.soundNameBlink = d[0]; break;
    default: break;
  }
}

// Read again only when its columns changed.
const std::string& Screen::State::lineText(int nLine) {
  ReadLine& r = read[nLine];
  if (std::memcmp(r.columns, lcd.lines[nLine], kColumns)) {
    std::memcpy(r.columns, lcd.lines[nLine], kColumns);
    const DotLineText tRead = readDotLine(r.columns, kColumns);
    // Columns that don't read as text are shown as a picture in brackets, so custom graphics
    // remain visible.
    r.text = tRead.isText ? tRead.text : "[" + dotLinePicture(r.columns, kColumns) + "]";
  }
  return r.text;
}

// Builds the fields in the order renderText() lays them out, and as a side effect works out when
// the next flash ends. The two must be changed together when a field is added or moved.
std::vector<ScreenField> Screen::State::fields(int64_t nNowMs) {
  static const char* const kMarkNames[kMenuMarks] = {"STYLE", "SONG",   "MUSIC STYLE", "KEYBOARD SET", "SOUND", "VALUE",
                                                      "MARK 6", "MARK 7", "STOP",        "PLAY",         "MARK 10"};
  const Lcd& m = lcd;
  std::string sMarks, sIcons, sKeys, sLeds;
  // Mark value 1 shows the bare name, 2 adds "(active)" and another value is shown as its number.
  for (int i = 0; i < kMenuMarks; ++i)
    if (m.menu[i])
      addItem(sMarks, std::string(kMarkNames[i]) +
                          (m.menu[i] == 1 ? "" : m.menu[i] == 2 ? " (active)" : " (" + std::to_string(m.menu[i]) + ")"));
  if (m.noteAndEqual) addItem(sIcons, "note =");
  if (m.tempoLock) addItem(sIcons, "tempo lock");
  if (m.usb || m.usbBlink) addItem(sIcons, m.usbBlink ? "USB (blinking)" : "USB");
  if (m.batteryBars || m.batteryAlert) {
    int nBars = 0;
    // Each set bit is a bar: 0x07 gives "battery 3 bars".
    for (int b = 0; b < 8; ++b) nBars += m.batteryBars >> b & 1;
    addItem(sIcons, "battery " + std::to_string(nBars) + (nBars == 1 ? " bar" : " bars") + (m.batteryAlert ? " (alert)" : ""));
  }
  if (m.outline != kOff) addItem(sIcons, "keyboard picture " + std::to_string(m.outline));
  if (m.splitPoint != kOff) addItem(sIcons, "split " + keyName(m.splitPoint));
  if (m.cursors) {
    std::string s = "cursors";
    for (int b = 0; b < 4; ++b)
      if (m.cursors >> b & 1) s += " " + std::to_string(b + 1);
    addItem(sIcons, s);
  }
  if (m.nameBlink) addItem(sIcons, "names blinking");
  if (m.soundNameBlink) addItem(sIcons, "sound name blinking");
  if (m.allOn) addItem(sIcons, "all segments on");
  if (m.testPattern >= 0) addItem(sIcons, "test pattern " + std::to_string(m.testPattern));
  for (int k = 0; k < 128; ++k)
    if (m.keys[k]) sKeys += (sKeys.empty() ? "" : " ") + keyName(k);
  if (allRed) addItem(sLeds, "all red");
  if (allGreen) addItem(sLeds, "all green");
  // Worked out anew in each rendering as the earliest end among the LEDs still flashing. When that
  // one ends, the rendering it causes finds the next.
  flashEndsMs = INT64_MAX;
  for (int i = 0; i < kPanelLeds; ++i) {
    const Led& r = leds[i];
    const bool bFlashing = flashing(r, nNowMs);
    if (bFlashing) flashEndsMs = std::min(flashEndsMs, r.lastFlashMs + Screen::kFlashHoldMs);
    // An LED that is dark but blinking, flashing or stored is still listed, with the reason in
    // brackets.
    if (!r.level && !r.blinking && !bFlashing && !r.stored) continue;
    std::string sHow;
    // Level 127 is full and gets no remark, and level 0 is not called dim.
    if (r.level > 0 && r.level < 127) addItem(sHow, "dim");
    if (r.blinking) addItem(sHow, "blinking");
    if (bFlashing) addItem(sHow, "flashing");
    if (r.stored) addItem(sHow, "stored");
    addItem(sLeds, panelLedName(i) + (sHow.empty() ? "" : " (" + sHow + ")"));
  }
  return {{"Upper line", lineText(0)},
          {"Lower line", lineText(1)},
          {"Upper number", fieldText(m.upper, 3)},
          {"Lower number", fieldText(m.lower, 3)},
          {"Bank", fieldText(&m.bank, 1)},
          {"Tempo", fieldText(m.tempo, 3)},
          {"Measure", measureText(m.measure, m.measureFlags)},
          {"Beat", m.beat ? beatText(m.beat) : ""},
          {"Chord", chordText(m.chordRoot, m.chordBass, m.chordFlags)},
          {"Marks", sMarks},
          {"Icons", sIcons},
          {"Keys", sKeys},
          {"LEDs", sLeds}};
}

namespace {

// The text: the dot lines, then the fields in rows.
std::string renderText(const std::vector<ScreenField>& rkFields) {
  // The number of fields in each row. They add up to the 13 fields of State::fields(); fields
  // beyond the sum would not be printed.
  static const int kRowLengths[] = {1, 1, 3, 4, 1, 1, 1, 1};
  std::string s;
  size_t i = 0;
  for (int nRow : kRowLengths) {
    for (int k = 0; k < nRow && i < rkFields.size(); ++k, ++i) {
      const ScreenField& f = rkFields[i];
      const bool bLine = f.name.size() > 5 && f.name.compare(f.name.size() - 5, 5, " line") == 0;
      if (k) s += "   ";
      s += f.name + ":";
      // Pads both dot lines to the same column: "Upper line:" is 11 characters and gets 14 - 10 -
      // 1 = 3 blanks, so its text starts after 14.
      if (bLine && !f.value.empty()) s += std::string(14 - f.name.size() - 1, ' ') + f.value;
      else s += " " + (f.value.empty() ? std::string("-") : f.value);
    }
    s += "\n";
  }
  return s;
}

}  // namespace

// A caller's clock lets flashes be timed without waiting; otherwise the steady clock is used. The
// first rendering gives readers a complete view before a byte has arrived.
Screen::Screen(Clock fnClock) : m_fnClock(fnClock ? std::move(fnClock) : Clock(steadyMs)), m_pState(new State) {
  render();
}

Screen::~Screen() = default;

void Screen::feed(const uint8_t* pbyBytes, size_t uCount) {
  std::string sText;
  bool bChanged;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    std::deque<uint8_t> qInput(pbyBytes, pbyBytes + uCount);
    // One time is taken for the whole chunk, so flashes that arrive together also end together.
    m_pState->take(qInput, m_fnClock());
    // The counters are copied even when the text stays the same. For the same reason the waiters
    // are woken below in either case: their predicate may look at a counter or an LED level.
    m_tView.frames = m_pState->frames;
    m_tView.malformedFrames = m_pState->malformed;
    m_tView.strayBytes = m_pState->stray;
    bChanged = render();
    if (bChanged) sText = m_tView.text;
  }
  m_oChanged.notify_all();
  // Called after m_oMutex is released, so the listener may use view() or text().
  if (bChanged) tell(sText);
}

void Screen::refresh() {
  std::string sText;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // A flash that has run out changes the picture without a frame, so the state is marked for
    // rendering here.
    if (m_fnClock() >= m_pState->flashEndsMs) m_pState->changed = true;
    if (!render()) return;
    sText = m_tView.text;
  }
  m_oChanged.notify_all();
  tell(sText);
}

void Screen::tell(const std::string& sText) {
  // The listener runs with its own mutex held. It must not call onChange(), which would lock that
  // mutex again.
  std::lock_guard<std::mutex> oLock(m_oListenerMutex);
  if (m_fnChanged) m_fnChanged(sText);
}

// Under the lock: a new view when something changed; true when its text differs.
bool Screen::render() {
  State& r = *m_pState;
  if (!r.changed) return false;
  r.changed = false;
  const int64_t nNow = m_fnClock();
  m_tView.fields = r.fields(nNow);
  // The LEDs are copied before the text is compared. A level going from 40 to 50 is "dim" both
  // times, so the text is equal while the view still gets the new level.
  for (int i = 0; i < kPanelLeds; ++i) {
    const State::Led& rkLed = r.leds[i];
    m_tView.leds[i] = {rkLed.level, rkLed.blinking, r.flashing(rkLed, nNow), rkLed.stored, rkLed.flashes};
  }
  std::string sText = renderText(m_tView.fields);
  // While the revision is still 0, the text counts as new whatever it says.
  if (sText == m_tView.text && m_tView.revision) return false;
  m_tView.text = std::move(sText);
  ++m_tView.revision;
  return true;
}

void Screen::onChange(std::function<void(const std::string&)> fnChanged) {
  // Waits for a running listener call to finish, so the old listener is no longer in use once this
  // returns. An empty function turns the reports off.
  std::lock_guard<std::mutex> oLock(m_oListenerMutex);
  m_fnChanged = std::move(fnChanged);
}

ScreenView Screen::view() const {
  // Returns a copy, so the caller can read fields and LEDs of one moment while the simulator goes
  // on.
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tView;
}

std::string Screen::text() const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tView.text;
}

std::string Screen::field(const std::string& sName) const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tView.field(sName);
}

LedState Screen::led(int nLed) const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tView.led(nLed);
}

LedState Screen::led(const std::string& sName) const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tView.led(sName);
}

uint64_t Screen::revision() const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tView.revision;
}

bool Screen::waitFor(const std::function<bool(const ScreenView&)>& fnPred, int nTimeoutMs) const {
  std::unique_lock<std::mutex> oLock(m_oMutex);
  // The predicate is tested before waiting, so a condition that already holds returns at once. It
  // runs under the lock and should use the view it is given, not the Screen's own methods.
  return m_oChanged.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs), [&] { return fnPred(m_tView); });
}

bool Screen::waitForText(const std::string& sText, int nTimeoutMs) const {
  return waitFor([&](const ScreenView& v) { return v.text.find(sText) != std::string::npos; }, nTimeoutMs);
}

// Pass the last revision seen: a change that came in between returns at once. On a timeout uSince
// itself comes back, so an equal result means nothing new.
uint64_t Screen::waitForChange(uint64_t uSince, int nTimeoutMs) const {
  std::unique_lock<std::mutex> oLock(m_oMutex);
  m_oChanged.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_tView.revision > uSince; });
  return std::max(uSince, m_tView.revision);
}

std::string ScreenView::field(const std::string& sName) const {
  for (const ScreenField& f : fields)
    if (f.name == sName) return f.value;
  // An unknown field name gives the same empty text as a blank field.
  return "";
}

// An id outside the panel gives a default state. The lookup by name relies on this, since an
// unknown name becomes kNoLed.
LedState ScreenView::led(int nLed) const { return nLed >= 0 && nLed < kPanelLeds ? leds[nLed] : LedState{}; }

LedState ScreenView::led(const std::string& sName) const { return led(panelLedByName(sName)); }

}  // namespace hostboard
