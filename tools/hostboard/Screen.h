#pragma once
// What the front panel shows, read from the frames the instrument sends it: the two dot lines
// as text (read against the fonts' own drawings, hostboard/DotLineReader.h), the number
// fields, marks and icons of the LCD by the names a player uses, and the LEDs. One text
// rendering serves the host board's commands, its screen file and the tests:
//
//   Upper line:   Style PXS 001
//   Lower line:   Fixture Pop
//   Upper number: 001   Lower number: 012   Bank: A
//   Tempo: 120   Measure: -001   Beat: *...   Chord: Cm7
//   Marks: STYLE, SOUND (active), STOP, MARK 6, MARK 7, MARK 10
//   Icons: note =, tempo lock, USB (blinking), battery 3 bars
//   Keys: C4 E4 G4
//   LEDs: STYLE, MEDIA (blinking), START/STOP (flashing), UPPER 1 (dim)
//
// LEDs go by id, keys from the lowest. An empty field shows "-"; a dot line that is no text shows its dots between brackets. A
// frame whose length or characters do not fit its command is left out whole, and reading goes
// on at the next F0 inside it; LED and mark numbers the panel does not have are ignored.
// Thread-safe: one thread feeds, any thread reads or waits.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hostboard/PanelSwitches.h"

namespace hostboard {

struct LedState {
  int level = 0;          // 0 off, else the level it was lit at: 127 full, the pages dim to 80 or 64
  bool blinking = false;  // blinking on (LED command 2)
  bool flashing = false;  // single flashes (command 6) keep coming: the last within kFlashHoldMs
  bool stored = false;    // the mark of the set-list slot just stored (command 4)
  int flashes = 0;        // single flashes since the start
  bool lit() const { return level > 0 || blinking || flashing || stored; }
};

struct ScreenField {
  std::string name;   // "Upper line", "Lower line", "Upper number", "Lower number", "Bank", "Tempo",
                      // "Measure", "Beat", "Chord", "Marks", "Icons", "Keys", "LEDs"
  std::string value;  // as the text shows it, "" for an empty field
};

// The screen at one moment.
struct ScreenView {
  std::vector<ScreenField> fields;  // in the order of the text
  LedState leds[kPanelLeds];
  std::string text;                 // the text rendering, lines ending in '\n'
  uint64_t revision = 0;            // how often the text has changed
  uint64_t frames = 0;              // frames taken
  uint64_t malformedFrames = 0;     // frames left out
  uint64_t strayBytes = 0;          // bytes outside any frame

  std::string field(const std::string& sName) const;  // "" for a name that is no field
  LedState led(int nLed) const;                        // off for an id that is no LED
  LedState led(const std::string& sName) const;        // by panelLedByName
};

class Screen {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds
  static constexpr int kFlashHoldMs = 2000;

  // The clock tells how recent a flash is; a steady clock when none is given.
  explicit Screen(Clock fnClock = nullptr);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Bytes on their way to the panel, in any pieces: a frame may span calls.
  void feed(const uint8_t* pbyBytes, size_t uCount);
  void feed(const std::vector<uint8_t>& rkBytes) { feed(rkBytes.data(), rkBytes.size()); }
  // Ends the flashing of LEDs whose flashes have stopped; call it now and then.
  void refresh();
  // Called on the feeding thread with the new text whenever the text changes; once this
  // returns, the one set before is no longer running. It must not call onChange.
  void onChange(std::function<void(const std::string&)> fnChanged);

  ScreenView view() const;
  std::string text() const;
  std::string field(const std::string& sName) const;
  LedState led(int nLed) const;
  LedState led(const std::string& sName) const;
  uint64_t revision() const;

  // Waits until the predicate holds over the screen (checked at each change); false on timeout.
  bool waitFor(const std::function<bool(const ScreenView&)>& fnPred, int nTimeoutMs) const;
  // Waits until the text rendering holds the text.
  bool waitForText(const std::string& sText, int nTimeoutMs) const;
  // Waits for a revision after uSince; answers the revision then (uSince on timeout).
  uint64_t waitForChange(uint64_t uSince, int nTimeoutMs) const;

 private:
  struct State;
  bool render();  // false when the text stayed the same
  void tell(const std::string& sText);

  Clock m_fnClock;
  mutable std::mutex m_oMutex;
  mutable std::condition_variable m_oChanged;
  std::unique_ptr<State> m_pState;
  ScreenView m_tView;
  std::mutex m_oListenerMutex;  // held while the listener runs
  std::function<void(const std::string&)> m_fnChanged;
};

}  // namespace hostboard
