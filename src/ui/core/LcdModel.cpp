/*
 * Keeps a copy of what the LCD shows and turns changes into panel frames. Setters store a value
 * and a mark under one mutex; updateLcd walks the marks, clears them and sends one frame per
 * marked element, so several changes to one element between two updates cost a single frame.
 * Number fields hold three character codes, text lines hold rendered column bytes, and a chord
 * becomes two letters plus a flag word. Key frames and the immediate clear-all bypass both the
 * stored state and the mutex.
 */
#include "ui/core/LcdModel.h"

#include <cstring>
#include <mutex>

#include "ui/core/LcdTextRenderer.h"
#include "ui/core/ChordData.h"
#include "ui/core/DisplayCalls.h"
#include "ui/core/LcdCommands.h"

namespace {

// Marks are kept per character, but one marked character is enough for SendField to send all three
// codes.
struct SField {
  LcdCharCode m_awCode[3];
  bool m_abMarked[3];
};

struct SLcdState {
  uint8_t m_byUsb, m_byUsbBlink;
  bool m_bUsbMarked, m_bUsbBlinkMarked;
  uint8_t m_byBatteryBars, m_byBatteryAlert;
  bool m_bBarsMarked, m_bAlertMarked;
  uint8_t m_abyMenu[kLcdMenuMarks];
  bool m_abMenuMarked[kLcdMenuMarks];
  SField m_tTempo;
  uint8_t m_byNoteAndEqual;
  bool m_bNoteAndEqualMarked;
  uint8_t m_byTempoLock;
  bool m_bTempoLockMarked;
  uint8_t m_byBeat;
  bool m_bBeatMarked;
  SField m_tMeasure;
  uint8_t m_byMeasureFlags;
  bool m_bMeasureFlagsMarked;
  uint16_t m_wChordRoot, m_wChordBass;
  uint32_t m_dwChordFlags;
  bool m_bRootMarked, m_bBassMarked, m_bChordFlagsMarked;
  LcdCharCode m_wBank;
  bool m_bBankMarked;
  SField m_tUpper;
  SField m_tLower;
  uint8_t m_byCursors;
  bool m_bCursorsMarked;
  uint8_t m_byOutline;
  bool m_bOutlineMarked;
  uint8_t m_bySplit;
  bool m_bSplitMarked;
  uint8_t m_abyUpperLine[kLcdLineColumns];
  bool m_bUpperLineMarked;
  uint8_t m_abyLowerLine[kLcdLineColumns];
  bool m_bLowerLineMarked;
  uint8_t m_byNameBlink;
  bool m_bNameBlinkMarked;
  uint8_t m_bySoundNameBlink;
  bool m_bSoundNameBlinkMarked;
  uint8_t m_byAllOn;
  bool m_bAllOnMarked;
  uint8_t m_byClearAll;
  bool m_bClearAllMarked;
  // Row of the letter and accidental tables: 0 mixed, 1 sharps, 2 flats. chord() sets it from the
  // root's movement, setHalfTone() sets it directly, and transpose() reads it to spell its note.
  uint8_t m_byHalfTone;
  // Pitch class 0 to 11 of the last root shown, or -1 for none yet; zero cannot mean none because
  // it is C.
  int m_nLastChordRoot;
};

SLcdState g_tLcd = [] {
  SLcdState t;
  std::memset(&t, 0, sizeof t);
  t.m_nLastChordRoot = -1;
  return t;
}();
// Guards g_tLcd. It is not recursive, so code holding it must not call SetByte, RenderLine or
// another function here that locks. SendMarked calls the installed frame entries while it is held,
// so those must not call back into such a function either.
std::mutex g_oLcdLock;
using Guard = std::lock_guard<std::mutex>;

// Rows are spellings, columns are pitch classes from C. Pitch class 6 reads F in rows 0 and 1 but
// G in row 2; the accidental table below completes it as F sharp or G flat.
const char kNoteLetters[3][13] = {"CDDEEFFGAABB", "CCDDEFFGGAAB", "CDDEEFGGAABB"};
// 0 is natural, 1 flat and 2 sharp, column for column with the letters above: pitch class 10 is B
// with 1 in row 0 and A with 2 in row 1.
const uint8_t kAccidentals[3][12] = {
    {0, 1, 0, 1, 0, 0, 2, 0, 1, 0, 1, 0}, {0, 2, 0, 2, 0, 0, 2, 0, 2, 0, 2, 0}, {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}};
const uint8_t kBlackKey[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
// Indexed by chord type 0 to 23, so larger types must be turned away before the lookup. The byte
// lands in bits 7 to 14 of the chord flags.
const uint8_t kChordTypePattern[24] = {0x00, 0x01, 0x02, 0xA2, 0x04, 0x0C, 0x06, 0x00, 0x01, 0x02, 0xA2, 0x02,
                                       0x02, 0xA2, 0x06, 0x10, 0x12, 0x60, 0x62, 0x62, 0x00, 0x00, 0xA0, 0x12};
// Entries here need three bits (5 is the largest), so this field takes bits 15 to 17 and the
// second tension starts at bit 18.
const uint32_t kFirstTension[4] = {0, 5, 1, 3};
const uint32_t kSecondTension[4] = {0, 0, 1, 3};
const uint32_t kThirdTension[4] = {0, 3, 1, 0};

// Every code a number setter makes is 7-bit, with the dot as the only other bit.
LcdCharCode Char(int c, bool bDot = false) { return LcdCharCode((c & 0x7F) | (bDot ? kLcdDot : 0)); }
LcdCharCode Digit(long long d, bool bDot = false) { return Char(int('0' + d), bDot); }
constexpr LcdCharCode kBlank = 32;

void Set(SField& rt, LcdCharCode w1, LcdCharCode w2, LcdCharCode w3) {
  rt.m_awCode[0] = w1;
  rt.m_awCode[1] = w2;
  rt.m_awCode[2] = w3;
  rt.m_abMarked[0] = rt.m_abMarked[1] = rt.m_abMarked[2] = true;
}

// Bits 4, 2 and 1 of nDots put a dot on the first, second and third character. Text is read no
// further than its terminator, and missing characters become code 0: "A1" with dots 2 gives A, 1
// with a dot, then 0. Null counts as empty and zeroes the field.
void SetFromText(SField& rt, const char* pszText, int nDots) {
  const unsigned char* pby = reinterpret_cast<const unsigned char*>(pszText ? pszText : "");
  if (!pby[0]) return Set(rt, 0, 0, 0);
  const LcdCharCode w1 = Char(pby[0], nDots & 4);
  if (!pby[1]) return Set(rt, w1, 0, 0);
  Set(rt, w1, Char(pby[1], nDots & 2), Char(pby[2], nDots & 1));
}

// Three digits: hundreds, tens, ones of a non-negative value.
void SetDigits(SField& rt, long long v) { Set(rt, Digit(v / 100), Digit((v % 100) / 10), Digit(v % 10)); }

// Only 1 selects the lower line; other numbers fall back to the upper one, so the result always
// points at a real buffer.
uint8_t* Line(int nLine) { return nLine == 1 ? g_tLcd.m_abyLowerLine : g_tLcd.m_abyUpperLine; }
void MarkLine(int nLine) { (nLine == 1 ? g_tLcd.m_bLowerLineMarked : g_tLcd.m_bUpperLineMarked) = true; }

// Frames, built whole and handed to the panel's transmit buffer.
void Frame(uint8_t byCommand, const uint8_t* pbyData, size_t uLength) {
  ui_core::displayCalls().sendLcdFrame(byCommand, pbyData, uLength);
}
void Send1(uint8_t byCommand, uint8_t byValue) { Frame(byCommand, &byValue, 1); }
void Send2(uint8_t byCommand, uint8_t by1, uint8_t by2) {
  const uint8_t aby[2] = {by1, by2};
  Frame(byCommand, aby, 2);
}
// Low byte first, whatever the processor's own byte order: 0x0141 goes out as 0x41, 0x01.
void PutCode(uint8_t* pby, uint16_t w) {
  pby[0] = uint8_t(w & 0xFF);
  pby[1] = uint8_t(w >> 8);
}
bool AnyMarked(const SField& rt) { return rt.m_abMarked[0] || rt.m_abMarked[1] || rt.m_abMarked[2]; }
// Six bytes of codes, plus a seventh when pbyExtra is given; the measure field uses it for its
// flags.
void SendField(uint8_t byCommand, SField& rt, const uint8_t* pbyExtra = nullptr) {
  uint8_t aby[7];
  for (int i = 0; i < 3; ++i) PutCode(aby + 2 * i, rt.m_awCode[i]);
  size_t uLength = 6;
  if (pbyExtra) aby[uLength++] = *pbyExtra;
  rt.m_abMarked[0] = rt.m_abMarked[1] = rt.m_abMarked[2] = false;
  Frame(byCommand, aby, uLength);
}

// Sends every marked element in the display's order. Called under the model lock.
void SendMarked() {
  // Marks are cleared before the frame goes out, and the lock keeps setters away until the pass
  // ends, so no change is lost between the two steps.
  SLcdState& t = g_tLcd;
  if (t.m_bUsbMarked || t.m_bUsbBlinkMarked) {
    t.m_bUsbMarked = t.m_bUsbBlinkMarked = false;
    Send2(PanelLcd_Usb, t.m_byUsb, t.m_byUsbBlink);
  }
  for (int i = 0; i < kLcdMenuMarks; ++i) {
    if (!t.m_abMenuMarked[i]) continue;
    t.m_abMenuMarked[i] = false;
    Send2(PanelLcd_MenuMark, uint8_t(i), t.m_abyMenu[i]);
  }
  if (t.m_bNoteAndEqualMarked) {
    t.m_bNoteAndEqualMarked = false;
    Send1(PanelLcd_NoteAndEqual, t.m_byNoteAndEqual);
  }
  if (AnyMarked(t.m_tTempo)) SendField(PanelLcd_Tempo, t.m_tTempo);
  if (t.m_bTempoLockMarked) {
    t.m_bTempoLockMarked = false;
    Send1(PanelLcd_TempoLock, t.m_byTempoLock);
  }
  if (t.m_bBeatMarked) {
    t.m_bBeatMarked = false;
    Send1(PanelLcd_Beat, t.m_byBeat);
  }
  // The flags have no frame of their own, so a change to them alone resends the three characters
  // as well.
  if (AnyMarked(t.m_tMeasure) || t.m_bMeasureFlagsMarked) {
    t.m_bMeasureFlagsMarked = false;
    SendField(PanelLcd_Measure, t.m_tMeasure, &t.m_byMeasureFlags);
  }
  if (t.m_bRootMarked || t.m_bBassMarked || t.m_bChordFlagsMarked) {
    t.m_bRootMarked = t.m_bBassMarked = t.m_bChordFlagsMarked = false;
    uint8_t aby[8];
    PutCode(aby, t.m_wChordRoot);
    PutCode(aby + 2, t.m_wChordBass);
    for (int i = 0; i < 4; ++i) aby[4 + i] = uint8_t(t.m_dwChordFlags >> (8 * i));
    Frame(PanelLcd_Chord, aby, 8);
  }
  if (t.m_bBankMarked) {
    t.m_bBankMarked = false;
    Send2(PanelLcd_Bank, uint8_t(t.m_wBank & 0xFF), uint8_t(t.m_wBank >> 8));
  }
  if (AnyMarked(t.m_tUpper)) SendField(PanelLcd_UpperNumber, t.m_tUpper);
  if (AnyMarked(t.m_tLower)) SendField(PanelLcd_LowerNumber, t.m_tLower);
  if (t.m_bCursorsMarked) {
    t.m_bCursorsMarked = false;
    Send1(PanelLcd_Cursors, t.m_byCursors);
  }
  if (t.m_bOutlineMarked) {
    t.m_bOutlineMarked = false;
    Send1(PanelLcd_KeyboardOutline, t.m_byOutline);
  }
  if (t.m_bSplitMarked) {
    t.m_bSplitMarked = false;
    Send1(PanelLcd_SplitPoint, t.m_bySplit);
  }
  if (t.m_bLowerLineMarked) {
    t.m_bLowerLineMarked = false;
    Frame(PanelLcd_ValueText, t.m_abyLowerLine, kLcdLineColumns);
  }
  if (t.m_bUpperLineMarked) {
    t.m_bUpperLineMarked = false;
    Frame(PanelLcd_TitleText, t.m_abyUpperLine, kLcdLineColumns);
  }
  if (t.m_bNameBlinkMarked) {
    t.m_bNameBlinkMarked = false;
    Send1(PanelLcd_NameBlink, t.m_byNameBlink);
  }
  if (t.m_bAllOnMarked) {
    t.m_bAllOnMarked = false;
    Send1(PanelLcd_AllOn, t.m_byAllOn);
  }
  if (t.m_bSoundNameBlinkMarked) {
    t.m_bSoundNameBlinkMarked = false;
    Send1(PanelLcd_SoundNameBlink, t.m_bySoundNameBlink);
  }
  // Follows the other elements marked in the same pass; only the battery frame comes after it. The
  // stored values of those elements stay as they are and are not marked again.
  if (t.m_bClearAllMarked) {
    t.m_bClearAllMarked = false;
    t.m_byClearAll = 0;
    ui_core::displayCalls().sendLcdClearAll();
  }
  if (t.m_bBarsMarked || t.m_bAlertMarked) {
    t.m_bBarsMarked = t.m_bAlertMarked = false;
    Send2(PanelLcd_Battery, t.m_byBatteryBars, t.m_byBatteryAlert);
  }
}

// Marks the element even when the value is unchanged, so setting it again forces a resend. Only
// the low eight bits are kept.
void SetByte(uint8_t& rby, bool& rbMarked, int nValue) {
  Guard oGuard(g_oLcdLock);
  rby = uint8_t(nValue);
  rbMarked = true;
}

void RenderLine(const char* pszText, int nFont, int nAlign, int nLine) {
  // Starts at zero because renderText writes only the columns it covers, and nothing at all for
  // empty text, which therefore blanks the line. Rendering into a local buffer keeps the lock down
  // to the copy.
  uint8_t abyLine[kLcdLineColumns] = {};
  api::lcd::renderText(pszText, abyLine, kLcdLineColumns, nFont, nAlign);
  Guard oGuard(g_oLcdLock);
  std::memcpy(Line(nLine), abyLine, sizeof abyLine);
  MarkLine(nLine);
}

}  // namespace

namespace api {
namespace lcd {

// Only stores and marks the start-up picture; the panel gets it at the next updateLcd().
void initialDisplayLcd() {
  Guard oGuard(g_oLcdLock);
  for (int i : {6, 7, 10}) {
    g_tLcd.m_abyMenu[i] = 1;
    g_tLcd.m_abMenuMarked[i] = true;
  }
  g_tLcd.m_byNoteAndEqual = 1;
  g_tLcd.m_bNoteAndEqualMarked = true;
  g_tLcd.m_byOutline = 255;
  g_tLcd.m_bOutlineMarked = true;
  g_tLcd.m_byCursors = 0;
  g_tLcd.m_bCursorsMarked = true;
}

void updateLcd() {
  Guard oGuard(g_oLcdLock);
  SendMarked();
}

// Sends everything marked so far, not just the title. The lock is released between the two calls,
// so another thread's update may already have sent the line.
void displayTitleAsync(const char* text) {
  RenderLine(text, 1, 1, 0);
  updateLcd();
}

void displayValueAsync(const char* text) {
  RenderLine(text, 1, 1, 1);
  updateLcd();
  // Called after both locks are released, so the callee may use this model.
  ui_core::displayCalls().cancelSoundNameBlinkDelay();
}

void sendClearAllNow() { ui_core::displayCalls().sendLcdClearAll(); }

void clearAll() { SetByte(g_tLcd.m_byClearAll, g_tLcd.m_bClearAllMarked, 1); }
void allOnMode(bool on) { SetByte(g_tLcd.m_byAllOn, g_tLcd.m_bAllOnMarked, on); }

void batteryLevel(int level, bool alert) {
  if (level < 0) return;
  // A run of low bits, one per bar: level 2 gives 3, and levels above 3 are held at 7. A negative
  // level leaves the last reading in place.
  static const uint8_t kBars[4] = {0, 1, 3, 7};
  Guard oGuard(g_oLcdLock);
  g_tLcd.m_byBatteryBars = kBars[level > 3 ? 3 : level];
  g_tLcd.m_byBatteryAlert = alert;
  g_tLcd.m_bBarsMarked = g_tLcd.m_bAlertMarked = true;
}

void usb(bool on) { SetByte(g_tLcd.m_byUsb, g_tLcd.m_bUsbMarked, on); }
void usbBlink(bool on) { SetByte(g_tLcd.m_byUsbBlink, g_tLcd.m_bUsbBlinkMarked, on); }

void menuDisp(int index, int state) {
  // Must come before SetByte, whose arguments already refer to the array elements.
  if (index < 0 || index >= kLcdMenuMarks) return;
  SetByte(g_tLcd.m_abyMenu[index], g_tLcd.m_abMenuMarked[index], state);
}

void nameDisp(const unsigned char* text, int font, int align, int line) {
  RenderLine(reinterpret_cast<const char*>(text), font, align, line);
}
void nameDisp(const char* text, int font, int align, int line) { RenderLine(text, font, align, line); }

void copyNameLine(int line, uint8_t (&out)[kLcdLineColumns]) {
  Guard oGuard(g_oLcdLock);
  std::memcpy(out, Line(line), kLcdLineColumns);
}

void volumeLevelDisp(int level, int line) {
  Guard oGuard(g_oLcdLock);
  uint8_t* pby = Line(line);
  std::memset(pby, 0, kLcdLineColumns);
  if (level >= 1) {
    // Two levels per column, rounded up: level 1 fills 1 column, 100 fills 50 and 127 fills 64.
    // The sum is widened so that the largest int does not overflow.
    const long long nColumns = (static_cast<long long>(level) + 1) / 2;
    std::memset(pby, 0x7E, size_t(nColumns < 64 ? nColumns : 64));
  }
  MarkLine(line);
}

void encoderCountDisp(int count, int line) {
  Guard oGuard(g_oLcdLock);
  uint8_t* pby = Line(line);
  std::memset(pby, 0, kLcdLineColumns);
  // The bar grows from column 32, right for positive counts and left for negative ones, with both
  // ends included: 5 fills columns 32 to 37, -40 is held at 0 to 32, and 0 leaves the centre
  // column alone.
  const int nFrom = count >= 0 ? 32 : 32 + (count < -32 ? -32 : count);
  const int nTo = count >= 0 ? 32 + (count > 32 ? 32 : count) : 32;
  for (int x = nFrom; x <= nTo; ++x) pby[x] = 0x7E;
  // Adds the top and bottom pixels that the bar leaves free, so the three scale marks stay visible
  // whether or not the bar covers them.
  for (int x : {8, 32, 56}) pby[x] |= 0x81;
  MarkLine(line);
}

void tempo(int bpm) {
  Guard oGuard(g_oLcdLock);
  const long long v = bpm;
  // Below 100 the hundreds place is a space instead of a zero: 95 shows as blank, 9, 5. The tens
  // digit is still shown for single-figure values.
  const LcdCharCode wHundreds = v >= -99 && v <= 99 ? kBlank : Digit(v / 100);
  Set(g_tLcd.m_tTempo, wHundreds, Digit((v % 100) / 10), Digit(v % 10));
}

void tempoDataString(const char* text, int dots) {
  Guard oGuard(g_oLcdLock);
  SetFromText(g_tLcd.m_tTempo, text, dots);
}

void noteAndEqual(bool on) { SetByte(g_tLcd.m_byNoteAndEqual, g_tLcd.m_bNoteAndEqualMarked, on); }
void tempoLock(bool on) { SetByte(g_tLcd.m_byTempoLock, g_tLcd.m_bTempoLockMarked, on); }

// Position 0 lights a whole run of bits for count, -1 turns them all off, and other positions
// light one bit.
void beat(int count, int position) {
  int nBits;
  if (position == 0) {
    const int nCount = count > 7 ? 7 : count;
    // Bits 0 to nCount: a count of 4 gives 31 and the cap of 7 gives 255, which just fills the
    // byte. Zero or less still lights bit 0.
    nBits = nCount > 0 ? (1 << (nCount + 1)) - 1 : 1;
  } else if (position == -1) {
    nBits = 0;
  } else {
    // From 4 upwards the bits start over at 0, so position 5 lights bit 1 as position 1 does.
    // Positions that fall outside the byte light nothing, which also avoids an invalid shift.
    const int nShift = position > 3 ? position - 4 : position;
    nBits = nShift >= 0 && nShift < 8 ? 1 << nShift : 0;
  }
  SetByte(g_tLcd.m_byBeat, g_tLcd.m_bBeatMarked, nBits);
}

namespace {
void MeasureValue(long long v, uint8_t byFlags) {
  Guard oGuard(g_oLcdLock);
  SetDigits(g_tLcd.m_tMeasure, v);
  g_tLcd.m_byMeasureFlags = byFlags;
  g_tLcd.m_bMeasureFlagsMarked = true;
}
}  // namespace

// There is no measure zero: 0 shows as 001 and -3 as 004, both with flag 1. Widening first lets
// the lowest int be negated.
void measure(int n) {
  if (n <= 0)
    MeasureValue(1 - static_cast<long long>(n), 1);
  else
    MeasureValue(n, 0);
}

// Unlike measure(), zero is shown as 000 without the flag, and -5 becomes 005 with it.
void valueToMeasureTranspose(int n) {
  if (n < 0)
    MeasureValue(-static_cast<long long>(n), 1);
  else
    MeasureValue(n, 0);
}

void transpose(int octave) {
  // Fetched before the lock is taken, so the application's code never runs under the model lock
  // from here.
  int t = ui_core::displayCalls().transposeSetting();
  t = t < -12 ? -12 : (t > 12 ? 12 : t);
  Guard oGuard(g_oLcdLock);
  LcdCharCode w1;
  uint8_t byFlags;
  if (octave == 255) {
    w1 = '-';
    byFlags = 1;
  } else if (octave == 0) {
    w1 = '0';
    byFlags = 0;
  } else if (octave > 0) {
    w1 = Digit(octave);
    byFlags = 3;
  } else {
    w1 = Digit(-static_cast<long long>(octave));
    byFlags = 1;
  }
  LcdCharCode w2 = '/';
  LcdCharCode wDot3 = 0;
  int nPitch;
  uint8_t byAccidental;
  // A full octave up would spell the same C as 0, so a dot on the third character tells them
  // apart.
  if (t == 12) {
    nPitch = 0;
    byAccidental = 0;
    wDot3 = kLcdDot;
  } else if (t < 0) {
    // Downward settings wrap into the octave and put a dot on the slash: -2 becomes pitch class
    // 10, shown as A with flag 8 or, in flat spelling, B with flag 4.
    nPitch = t + 12;
    byAccidental = kBlackKey[nPitch];
    w2 |= kLcdDot;
  } else {
    nPitch = t;
    byAccidental = kBlackKey[nPitch];
  }
  LcdCharCode w3;
  if (g_tLcd.m_byHalfTone == api::lcd::HalfTone_Flat) {
    w3 = Char(kNoteLetters[2][nPitch]) | wDot3;
    byFlags |= uint8_t(byAccidental * 4);
  } else {
    w3 = Char(kNoteLetters[1][nPitch]) | wDot3;
    byFlags |= uint8_t(byAccidental * 8);
  }
  Set(g_tLcd.m_tMeasure, w1, w2, w3);
  g_tLcd.m_byMeasureFlags = byFlags;
  g_tLcd.m_bMeasureFlagsMarked = true;
}

void measureTransposeString(const char* text) {
  if (!text) return;
  Guard oGuard(g_oLcdLock);
  const unsigned char* pby = reinterpret_cast<const unsigned char*>(text);
  LcdCharCode aw[3] = {0, 0, 0};
  for (int i = 0; i < 3 && pby[i]; ++i) aw[i] = Char(pby[i]);
  // The measure flags are not touched, so the field goes out with those the last setter left. A
  // short text leaves zero codes in the remaining places.
  Set(g_tLcd.m_tMeasure, aw[0], aw[1], aw[2]);
}

// Builds the flag word as follows: bits 0-1 root accidental, 2-3 bass accidental, 4 bass shown, 5
// and 6 set by type, 7-14 type pattern, 15-17, 18-19 and 20-21 the tensions.
void chord(const application::chord::ChordData& rkChord) {
  Guard oGuard(g_oLcdLock);
  SLcdState& t = g_tLcd;
  // Cleared and marked before the type is checked, so a chord of type 24 blanks the display. The
  // last root survives that and still steers the spelling of the next chord.
  t.m_wChordRoot = t.m_wChordBass = 0;
  t.m_dwChordFlags = 0;
  t.m_bRootMarked = t.m_bBassMarked = t.m_bChordFlagsMarked = true;
  const uint8_t byType = rkChord.type;
  if (byType > 23) return;  // 24 is no chord; nothing beyond the table is shown
  const int r = rkChord.root;
  if (r <= 11) {
    const int p = t.m_nLastChordRoot;
    // A semitone up spells with sharps, a semitone down with flats, and a repeated root keeps its
    // row. From C to pitch class 1 gives C sharp; from D to 1 gives D flat. Plus or minus 11 is
    // the same step across the octave, as from B to C. Other steps, and the first root, use the
    // mixed row.
    const int nStep = r - p;
    uint8_t byRow;
    if (nStep == 1 || nStep == -11)
      byRow = p == -1 ? 0 : 1;
    else if (nStep == -1 || nStep == 11)
      byRow = p == -1 ? 0 : 2;
    else if (nStep == 0)
      byRow = t.m_byHalfTone;
    else
      byRow = 0;
    t.m_byHalfTone = byRow;
    t.m_nLastChordRoot = r;
    t.m_wChordRoot = Char(kNoteLetters[byRow][r]);
    t.m_dwChordFlags = kAccidentals[byRow][r];
  }
  const int b = rkChord.bass;
  // The default bass of 12 fails this test, so no separate bass is shown. The bass shares the row
  // just chosen for the root, which keeps both spellings alike.
  if (b <= 11) {
    t.m_wChordBass = Char(kNoteLetters[t.m_byHalfTone][b]);
    t.m_dwChordFlags |= uint32_t(kAccidentals[t.m_byHalfTone][b]) << 2 | 0x10;
  }
  if (byType >= 7 && byType <= 11) t.m_dwChordFlags |= 0x20;
  switch (byType) {
    case 2:
    case 3:
    case 6:
    case 11:
    case 16:
    case 19:
      t.m_dwChordFlags |= 0x40;
      break;
    default:
      break;
  }
  t.m_dwChordFlags |= uint32_t(kChordTypePattern[byType]) << 7;
  // The three tension fields, 0 to 3 each; a larger value adds nothing.
  if (rkChord.tension[0] <= 3) t.m_dwChordFlags |= kFirstTension[rkChord.tension[0]] << 15;
  if (rkChord.tension[1] <= 3) t.m_dwChordFlags |= kSecondTension[rkChord.tension[1]] << 18;
  if (rkChord.tension[2] <= 3) t.m_dwChordFlags |= kThirdTension[rkChord.tension[2]] << 20;
}

// Takes effect at the next transpose() or the next chord that repeats its root; what is already
// displayed is not respelled.
void setHalfTone(HalfTone value) {
  if (value > HalfTone_Flat) return;
  Guard oGuard(g_oLcdLock);
  g_tLcd.m_byHalfTone = value;
}

// 0 is A and 2 is C; -1 is singled out as a blank place.
void bank(int n) {
  Guard oGuard(g_oLcdLock);
  // The character is the low seven bits of 'A' + n, summed wide so no number overflows.
  g_tLcd.m_wBank = n == -1 ? kBlank : Char(int(('A' + (long long)n) & 0x7F));
  g_tLcd.m_bBankMarked = true;
}

// Declares a guard in the caller's scope, so it can stand only once per block and needs braces in
// a branch. The lock is held to the end of that block.
#define UPPER(...)                 \
  Guard oGuard(g_oLcdLock);        \
  Set(g_tLcd.m_tUpper, __VA_ARGS__)
#define LOWER(...)                 \
  Guard oGuard(g_oLcdLock);        \
  Set(g_tLcd.m_tLower, __VA_ARGS__)

void styleNumber(int n) {
  Guard oGuard(g_oLcdLock);
  const long long v = n;
  Set(g_tLcd.m_tUpper, Digit(v / 100), Digit((v % 100) / 10), Digit(v % 10));
}
void musicStyleNumber(int n) { UPPER(Char('M', true), Digit((n % 100) / 10), Digit(n % 10)); }

void songNumber(int n, int kind) {
  Guard oGuard(g_oLcdLock);
  SField& rt = g_tLcd.m_tUpper;
  if (kind == 0) rt.m_awCode[0] = Char('D', true);
  if (kind == 1) rt.m_awCode[0] = Digit(static_cast<long long>(n) / 100);
  if (kind == 2 || kind == 3) rt.m_awCode[0] = Char('M', true);
  // Another kind changes only the last two digits and leaves the first character as it was. Number
  // 245 gives D.45 for kind 0, 245 for kind 1 and M.45 for kinds 2 and 3.
  if (kind >= 0 && kind <= 3) rt.m_abMarked[0] = true;
  rt.m_awCode[1] = Digit((n % 100) / 10);
  rt.m_awCode[2] = Digit(n % 10);
  rt.m_abMarked[1] = rt.m_abMarked[2] = true;
}

void effectPageNumber(int n) { UPPER(Char('F'), Char('X', true), Digit(n % 10)); }
void settingPageNumber(int n) { UPPER(Char('P', true), Digit((n % 100) / 10), Digit(n % 10)); }
void mediaPageNumber(int a, int b) { UPPER(Char('U', true), Digit(a % 10, true), Digit(b % 10)); }
void upperPageNumber(int n) { UPPER(Char('P'), Char('G', true), Digit(n % 10)); }

void styleNumberString(const char* text, int dots) {
  Guard oGuard(g_oLcdLock);
  SetFromText(g_tLcd.m_tUpper, text, dots);
}

void soundNumber(int n) {
  const long long v = n;
  // From 1000 on, a letter stands for the first two digits: 1000 is A00 and 1234 is C34.
  const LcdCharCode wFirst = v < 1000 ? Digit(v / 100) : Char(int('A' + (v / 100 - 10)));
  LOWER(wFirst, Digit((v % 100) / 10), Digit(v % 10));
}

void demoSongNumber(int n) { LOWER(Char('D', true), Digit((n % 100) / 10), Digit(n % 10)); }

// Zero reads OFF for every kind. Otherwise 12 shows as T.12 for kind 2, but as TY.2 for the rest,
// which have room for the last digit only.
void typeValue(int n, int kind) {
  if (n == 0) {
    LOWER(Char('O'), Char('F'), Char('F'));
  } else if (kind == 2) {
    LOWER(Char('T', true), Digit((n % 100) / 10), Digit(n % 10));
  } else {
    LOWER(Char('T'), Char('Y', true), Digit(n % 10));
  }
}

void lowerStepNumber(int n) {
  if (n == -1) {
    LOWER(Char('-'), Char('-'), Char('-'));
  } else {
    LOWER(Char('S'), Char('T', true), Digit(n % 10));
  }
}

void soundNumberString(const char* text, int dots) {
  Guard oGuard(g_oLcdLock);
  SetFromText(g_tLcd.m_tLower, text, dots);
}

// One guard spans both fields, so an update cannot send one blanked and the other still old.
void clearLcdDispNumber() {
  Guard oGuard(g_oLcdLock);
  Set(g_tLcd.m_tUpper, kBlank, kBlank, kBlank);
  Set(g_tLcd.m_tLower, kBlank, kBlank, kBlank);
}
void clearLcdUpperDispNumber() { UPPER(kBlank, kBlank, kBlank); }
void clearLcdLowerDispNumber() { LOWER(kBlank, kBlank, kBlank); }

#undef UPPER
#undef LOWER

void cursors(int mask) { SetByte(g_tLcd.m_byCursors, g_tLcd.m_bCursorsMarked, mask & 0x0F); }

// Sent at once.
void keyboard(int key, bool on) { Send1(on ? PanelLcd_KeyOn : PanelLcd_KeyOff, uint8_t(key)); }

void keyboardOutline(int code) { SetByte(g_tLcd.m_byOutline, g_tLcd.m_bOutlineMarked, code); }
// 255 stands for no key, since a negative number does not fit the byte.
void splitPoint(int key) { SetByte(g_tLcd.m_bySplit, g_tLcd.m_bSplitMarked, key < 0 ? 255 : key); }
void nameDispBlink(bool on) { SetByte(g_tLcd.m_byNameBlink, g_tLcd.m_bNameBlinkMarked, on); }
void soundNameBlink(bool on) { SetByte(g_tLcd.m_bySoundNameBlink, g_tLcd.m_bSoundNameBlinkMarked, on); }

// Drops pending marks together with the values, so the next update sends nothing until a setter
// runs again.
void resetLcdModel() {
  Guard oGuard(g_oLcdLock);
  std::memset(&g_tLcd, 0, sizeof g_tLcd);
  g_tLcd.m_nLastChordRoot = -1;
}

}  // namespace lcd
}  // namespace api
