/*
 * Keeps the panel mode and turns typed digits or single steps into a choice in the item that mode
 * stands for. Digits gather in g_selection until there are as many as the largest number needs;
 * then the number is taken out and applyNumber sends it to the style, song, sound or other target.
 * push and pushDigitWithRange are the two ways in, and enter applies a shorter number early.
 * setPanelMode drops any half-typed number before it redraws the marks and LEDs, which also depend
 * on the current page, so the page id must be up to date first.
 */
#include "ui/PanelMode.h"

#include <atomic>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/SynthApi.h"
#include "services/PanelCommands.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kLedStyle = 0, kLedUserSong = 1, kLedSong = 2, kLedSetting = 3, kLedMedia = 4, kLedKeyboardSet = 25;
constexpr int kModeLedLevel = 80;
constexpr int kMaxDigits = 3;

// The last three digits typed, oldest first.
struct SDigits {
  int m_anDigits[kMaxDigits] = {};
  int m_nCount = 0;
};

// Digits 0, 4, 2 give 42; an empty entry gives 0, so callers that must tell it from a typed 0 look
// at the count.
int decimal(const SDigits& entry) {
  int n = 0;
  for (int i = 0; i < entry.m_nCount; ++i) n = n * 10 + entry.m_anDigits[i];
  return n;
}

// The panel mode and the digits typed so far. The UI thread and the script thread both set
// the mode and type: the mode is atomic, the digits are kept under one byte spin lock.
class PanelSelection {
 public:
  // Being constexpr, it lets g_selection be ready before any code runs, whatever the order in
  // which other globals are initialised.
  constexpr PanelSelection() = default;

  PanelMode mode() const { return PanelMode(m_nMode.load(std::memory_order_relaxed)); }
  void setMode(PanelMode mode) { m_nMode.store(int8_t(mode), std::memory_order_relaxed); }

  void append(int digit) {
    CByteSpinGuard guard(m_oLock);
    // A full store drops its oldest digit: 1, 2, 3 followed by 4 becomes 2, 3, 4. The index below
    // therefore stays within the array.
    if (m_oDigits.m_nCount == kMaxDigits) {
      m_oDigits.m_anDigits[0] = m_oDigits.m_anDigits[1];
      m_oDigits.m_anDigits[1] = m_oDigits.m_anDigits[2];
      m_oDigits.m_nCount = kMaxDigits - 1;
    }
    m_oDigits.m_anDigits[m_oDigits.m_nCount++] = digit;
  }

  // Returns a copy, so the slower text and LCD work is done without holding the spin lock.
  SDigits snapshot() {
    CByteSpinGuard guard(m_oLock);
    return m_oDigits;
  }

  // Takes the typed number and empties the store in one step; false when nothing was typed.
  bool takeNumber(int& n) {
    CByteSpinGuard guard(m_oLock);
    // The test, the read and the emptying share one lock. If both threads complete a number
    // together, one gets it and the other gets false, so it is not applied twice.
    if (m_oDigits.m_nCount == 0) return false;
    n = decimal(m_oDigits);
    m_oDigits.m_nCount = 0;
    return true;
  }

  void clear() {
    CByteSpinGuard guard(m_oLock);
    m_oDigits.m_nCount = 0;
  }

 private:
  std::atomic<int8_t> m_nMode{PanelMode_Style};
  SDigits m_oDigits;
  CByteSpinLock m_oLock;
};

PanelSelection g_selection;

void append(int digit) { g_selection.append(digit); }
SDigits snapshot() { return g_selection.snapshot(); }
bool takeNumber(int& n) { return g_selection.takeNumber(n); }

// The width of the entry: 9 needs one digit, 10 needs two, and 100 or more needs three, which is
// also the most the store holds.
int digitsNeeded(int largest) { return largest < 10 ? 1 : largest < 100 ? 2 : 3; }

// "_  " style text: d places right-aligned in three characters, typed digits from the left.
void entryText(const SDigits& entry, int needed, char (&text)[4]) {
  // With two digits needed, a typed 4 gives " 4_". If more digits are held than needed, the latest
  // are shown: 1, 2, 3 gives " 23".
  const int shown = entry.m_nCount < needed ? entry.m_nCount : needed;
  const int first = entry.m_nCount - shown;
  for (int i = 0; i < 3; ++i) {
    const int place = i - (3 - needed);
    text[i] = place < 0 ? ' ' : place < shown ? char('0' + entry.m_anDigits[first + place] % 10) : '_';
  }
  text[3] = '\0';
}

void showEntryInField(PanelMode mode, const char* text) {
  switch (mode) {
    case PanelMode_Song:
      // A true result means the text has been shown as the loop length, so the song number field
      // is left alone.
      if (pageFunctions().showLoopLength(text)) break;
      api::lcd::styleNumberString(text, 0);
      break;
    case PanelMode_Style:
    case PanelMode_MusicStyle: api::lcd::styleNumberString(text, 0); break;
    case PanelMode_Pxs:
    case PanelMode_Sound:
    case PanelMode_PageValue:
    case PanelMode_EffectVariation: api::lcd::soundNumberString(text, 0); break;
    default: break;
  }
}

// Applies a typed number to the item of the mode; the page-value mode only from the setting
// pages' entry.
void applyNumber(PanelMode mode, int n, bool postPageValue) {
  const PageFunctions& pages = pageFunctions();
  switch (mode) {
    // People count these items from 1 and the lists from 0, so typing 12 passes on 11. Keyboard
    // sets, loop lengths and page values are passed as typed. A typed 0 reaches the list functions
    // as -1; no range is checked here.
    case PanelMode_Style: api::style::changeStyleData(n - 1); break;
    case PanelMode_Song:
      // In song mode a number typed on the digit keys sets the loop length while the loop is on.
      // The setting pages' entry selects a song in either case.
      if (!postPageValue && pages.isSongLoopOn()) pages.setLoopLengthValue(n);
      else pages.selectSongByNumber(n - 1);
      break;
    case PanelMode_MusicStyle: pages.selectMusicStyleFromPanel(n - 1); break;
    case PanelMode_Pxs: selectKeyboardSet(n); break;
    case PanelMode_Sound: setSelectedPartSound(n - 1); break;
    case PanelMode_PageValue:
      if (postPageValue) postDigitValue(n);
      break;
    case PanelMode_EffectVariation: pages.setCurrentEffectVariation(n - 1); break;
    default: break;
  }
}

void step(int delta) {
  // A step drops a half-typed number even when the mode then turns out to have nothing to step.
  clearDigitEntry();
  const PanelMode mode = panelMode();
  if (mode == PanelMode_None || mode == PanelMode_PageValue || panelModeLargestValue(mode) < 0) return;
  const PageFunctions& pages = pageFunctions();
  switch (mode) {
    case PanelMode_Style: api::style::changeStyleData(getStyleNumber() + delta); break;
    case PanelMode_Song:
      // The loop length has first claim on the step; only when it declines does the song number
      // move.
      if (!pages.stepLoopLength(delta)) pages.selectSongByNumber(pages.songNumberInCategory() + delta);
      break;
    case PanelMode_MusicStyle: pages.selectMusicStyleFromPanel(pages.currentMusicStyleIndex() + delta); break;
    case PanelMode_Pxs: selectKeyboardSet(getKeyboardSetNumber() + delta); break;
    case PanelMode_Sound: setSelectedPartSound(selectedPartSound() + delta); break;
    case PanelMode_EffectVariation: pages.setCurrentEffectVariation(pages.currentEffectVariation() + delta); break;
    default: break;
  }
}

bool isValidMode(int mode) { return mode >= PanelMode_None && mode <= PanelMode_EffectVariation; }

void led(int command, int index, int level) { panelSendLedCommand(command, index, level); }

int songLed() { return pageFunctions().isUserSongSelected() ? kLedUserSong : kLedSong; }

// Works in layers: all LEDs it handles are cleared, the page's LEDs are lit, and the mode's LED is
// set last. The order matters because the page and the mode can use the same LED, and the mode's
// level and blink must win.
void showModeLeds(PanelMode mode) {
  const int page = currentPage();
  static const int kModeLeds[] = {kLedStyle, kLedUserSong, kLedSong, kLedSetting, kLedMedia, kLedKeyboardSet};
  for (int index : kModeLeds) led(PanelLed_Off, index, 0);
  for (int index : kModeLeds) led(PanelLed_Blink, index, 0);
  for (int part = 0; part < PanelPart_Count; ++part) led(PanelLed_Blink, kPartLedBase + part, 0);

  if (page == PageId_Style || page == PageId_MusicStyle) {
    led(PanelLed_Level, kLedStyle, 127);
    showPartLeds();
  } else if (page == PageId_Song) {
    led(PanelLed_Level, songLed(), 127);
    showPartLeds();
  } else if (page == PageId_FunctionEffect1 || page == PageId_FunctionEffect2) {
    showPartLeds();
  } else {
    for (int part = 0; part < PanelPart_Count; ++part) led(PanelLed_Off, kPartLedBase + part, 0);
  }
  if (page == PageId_Setting) led(PanelLed_Level, kLedSetting, 127);
  else if (page == PageId_Media) led(PanelLed_Blink, kLedMedia, 127);

  int modeLed = -1;
  bool lit = true;
  switch (mode) {
    case PanelMode_Style:
    case PanelMode_MusicStyle: modeLed = kLedStyle; break;
    case PanelMode_Song: modeLed = songLed(); break;
    case PanelMode_Pxs: modeLed = kLedKeyboardSet; break;
    case PanelMode_Sound: {
      const int part = selectedPart();
      if (!isPanelPart(part)) break;  // no part selected: no mode LED
      modeLed = kPartLedBase + part;
      // A muted part gets the blink without the steady level, so its mute still shows while it is
      // selected.
      lit = api::midi::getTrackMute(part) == 0;
      break;
    }
    case PanelMode_PageValue: modeLed = kLedSetting; break;
    case PanelMode_EffectVariation:
      modeLed = kLedSetting;
      lit = false;
      break;
    default: break;
  }
  if (modeLed < 0) return;
  if (lit) led(PanelLed_Level, modeLed, kModeLedLevel);
  led(PanelLed_Blink, modeLed, 127);
}

// 2 to the power of cents / 1200 for cents within +-50, summed from the exponential's series
// (a constant expression has no std::pow); twelve terms are far inside a double's precision.
constexpr double centsRatio(int cents) {
  const double x = cents * 0.693147180559945309417 / 1200.0;
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 12; ++n) {
    // Each pass turns the previous term into the next, x^n / n!, without computing powers or
    // factorials.
    term *= x / n;
    sum += term;
  }
  return sum;
}

constexpr MasterTuneEntry makeEntry(int step) {
  MasterTuneEntry entry{};
  // Step 50 is 0 cents and gives 4400. Step 100 is +50 cents: about 4528.9, plus 0.5, cut to 4529.
  // Adding 0.5 rounds correctly because the values are positive.
  entry.tenthsOfHz = int(4400.0 * centsRatio(step - 50) + 0.5);
  // 4275..4529 tenths: always three digits, a point and one.
  const int tenths = entry.tenthsOfHz;
  // 4529 is split into 4, 5, 2, the point and 9, giving "452.9".
  entry.text[0] = char('0' + tenths / 1000);
  entry.text[1] = char('0' + tenths / 100 % 10);
  entry.text[2] = char('0' + tenths / 10 % 10);
  entry.text[3] = '.';
  entry.text[4] = char('0' + tenths % 10);
  entry.text[5] = '\0';
  return entry;
}

struct MasterTuneTable {
  MasterTuneEntry entries[kMasterTuneEntries];
};
constexpr MasterTuneTable makeMasterTuneTable() {
  MasterTuneTable table{};
  for (int i = 0; i < kMasterTuneEntries; ++i) table.entries[i] = makeEntry(i);
  return table;
}
constexpr MasterTuneTable kMasterTuneTable = makeMasterTuneTable();
// Checks both ends and the middle while compiling, so a change to the series or the rounding that
// shifts them stops the build.
static_assert(kMasterTuneTable.entries[0].tenthsOfHz == 4275 && kMasterTuneTable.entries[50].tenthsOfHz == 4400 &&
                  kMasterTuneTable.entries[100].tenthsOfHz == 4529,
              "the master-tune table spans 427.5 to 452.9 Hz");
const MasterTuneTable& masterTuneTable() { return kMasterTuneTable; }
}  // namespace

PanelMode panelMode() { return g_selection.mode(); }

void setPanelMode(PanelMode mode) {
  // A refused mode leaves everything as it was, including the digits already typed.
  if (!isValidMode(mode)) return;
  clearDigitEntry();
  g_selection.setMode(mode);
  showPanelModeMarks(mode);
  showModeLeds(mode);
}

void showPanelModeMarks(PanelMode mode) {
  // All marks go off before the mode is tested, so PanelMode_None leaves them dark.
  for (int mark = 0; mark <= 5; ++mark) api::lcd::menuDisp(mark, 0);
  if (mode == PanelMode_None || !isValidMode(mode)) return;
  const int page = currentPage();
  if (page == PageId_Style) api::lcd::menuDisp(0, 1);
  else if (page == PageId_Song) api::lcd::menuDisp(1, 1);
  else if (page == PageId_DemoSong) api::lcd::menuDisp(1, 2);
  if (page == PageId_Style || page == PageId_Song) {
    // Exactly one of marks 3 and 4 is on for these pages: 3 with no part selected, 4 with one.
    const bool none = selectedPart() < 0;
    api::lcd::menuDisp(3, none ? 1 : 0);
    api::lcd::menuDisp(4, none ? 0 : 1);
  }
  // Mode numbers 0 to 5 are also mark numbers. This comes last so that the mode's 2 replaces a 1
  // set for the page, as on the style page in style mode. Mode 6 has no mark of its own.
  if (mode <= PanelMode_PageValue) api::lcd::menuDisp(mode, 2);
}

int panelModeLargestValue(PanelMode mode) {
  const PageFunctions& pages = pageFunctions();
  switch (mode) {
    // An empty list gives -1 here, which is how push, step and enter recognise that there is
    // nothing to choose.
    case PanelMode_Style: return api::style::size() - 1;
    case PanelMode_Song: return pages.isSongLoopOn() ? pages.maxLoopLength() : pages.categorySongMax();
    case PanelMode_MusicStyle: return getMusicStyleCount() - 1;
    case PanelMode_Pxs: return getKeyboardSetCount();
    case PanelMode_Sound: return api::synth::getSoundMaxNum();
    case PanelMode_EffectVariation: return api::synth::getEffectVariationListMax() - 1;
    default: return 999;
  }
}

void pushDigitWithRange(int digit, int max, int base, bool showOnLowerLine, bool forceFirst, int firstValue) {
  if (digit < 0 || digit > 9) return;
  const bool first = digitEntryCount() == 0;
  // forceFirst changes only the first key. With max 20 and firstValue 1, keys 7 and 5 are stored
  // as 1 and 5.
  append(first && forceFirst ? firstValue : digit);
  const int needed = digitsNeeded(max);
  const SDigits entry = snapshot();
  if (entry.m_nCount >= needed) {
    int n = 0;
    // With max 20 and base 100, digits 1 and 5 are applied as 115. The last argument lets
    // page-value mode post the number, which the plain digit keys do not do.
    if (takeNumber(n)) applyNumber(panelMode(), base + n, true);
    return;
  }
  char text[4];
  entryText(entry, needed, text);
  if (showOnLowerLine) api::lcd::nameDisp(text, 1, 1, 1);
  else showEntryInField(panelMode(), text);
}

void clearDigitEntry() { g_selection.clear(); }

int digitEntryCount() { return snapshot().m_nCount; }
int digitEntryValue() {
  const SDigits entry = snapshot();
  return decimal(entry);
}

const MasterTuneEntry& masterTuneEntry(int step) {
  // Steps below 0 use the first entry and steps above 100 the last, so the returned reference is
  // valid for any step.
  const int at = step < 0 ? 0 : step >= kMasterTuneEntries ? kMasterTuneEntries - 1 : step;
  return masterTuneTable().entries[at];
}

// Returns a table step from 0 to 100, not signed cents: 440 gives 50. Frequencies at or beyond the
// ends of the table give 0 or 100, which also keeps the search below from needing an entry past
// the last.
int hzToCents(int hz) {
  const MasterTuneEntry* table = masterTuneTable().entries;
  const long v = long(hz) * 10;
  if (v <= table[0].tenthsOfHz) return 0;
  if (v >= table[kMasterTuneEntries - 1].tenthsOfHz) return kMasterTuneEntries - 1;
  int at = 0;
  while (at + 1 < kMasterTuneEntries && table[at + 1].tenthsOfHz <= v) ++at;
  if (table[at].tenthsOfHz == v) return at;  // an exact match wins over the next entry
  // A value between two entries moves up when the next is at most nine tenths away. 443 Hz is
  // 4430, between 4428 at step 61 and 4431 at step 62, so it gives 62.
  return v + 9 >= table[at + 1].tenthsOfHz ? at + 1 : at;
}

}  // namespace ui
}  // namespace m52600

namespace api {
namespace digitKeyControl {
using namespace m52600::ui;

// With a largest number of 250, keys 0, 4, 2 show "0__", "04_", "042", and the third applies 42 at
// once. The text is drawn before the number is applied, so the finished entry appears first and
// whatever the target draws comes after it.
void push(int digit) {
  if (digit < 0 || digit > 9) return;
  const PanelMode mode = panelMode();
  const int largest = panelModeLargestValue(mode);
  if (largest < 0) {  // an empty list: nothing to choose
    clearDigitEntry();
    return;
  }
  append(digit);
  const int needed = digitsNeeded(largest);
  const SDigits entry = snapshot();
  char text[4];
  entryText(entry, needed, text);
  showEntryInField(mode, text);
  if (entry.m_nCount < needed) return;
  int n = 0;
  if (takeNumber(n)) applyNumber(mode, n, false);
}

void increment() { step(1); }
void decrement() { step(-1); }
void initializeParameterValue() { clearDigitEntry(); }
void reset() { clearDigitEntry(); }

void enter() {
  int n = 0;
  // Applies a number shorter than the full width: 4 and then enter selects item 4 without leading
  // zeros. It is taken before the list is checked, so an empty list discards it too. With nothing
  // typed, enter does nothing.
  if (!takeNumber(n)) return;
  const PanelMode mode = panelMode();
  if (panelModeLargestValue(mode) < 0) return;
  applyNumber(mode, n, false);
}

}  // namespace digitKeyControl
}  // namespace api
