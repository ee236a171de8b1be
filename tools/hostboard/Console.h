#pragma once
// The host board's commands, one a line, as a player and a script give them: keys and chords
// on the key scanner, switches by their panel names, the dial and the analog controls, a Lua
// line through the instrument's script driver, and the display as text. The hostboard
// command reads them from its console (a terminal or a here-document), from a script file
// (the demonstration) and from DIR/host/board.in; "help" lists them.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hostboard {

class InstrumentRun;
class KeyScannerSimulator;
class PanelSimulator;
struct ScreenView;

class Console {
 public:
  // What a line asks of the reader after it ran: stop reading (quit), or read the next line
  // only after a pause or once a condition holds (at the latest at the deadline).
  struct SNext {
    bool quit = false;
    int64_t resumeNs = 0;          // 0: at once
    std::function<bool()> until;  // with resumeNs as its deadline
  };

  // The instrument may be null (then "lua" says so); the output is where replies and the
  // display go.
  Console(PanelSimulator& panel, KeyScannerSimulator& keys, InstrumentRun* instrument, std::FILE* out);

  SNext run(const std::string& line);

  // The display as text now.
  std::string screen() const;
  // Whether the display prints itself when it changes ("display on|off"): when a field
  // changes but for the beat, the measure and the key marks, which move with the music.
  bool followsDisplay() const { return m_follow; }
  void followDisplay(bool on) { m_follow = on; }
  // Prints the display when it has changed since it was last printed; false when it has not.
  bool printIfChanged();
  // Lets go the keys of "note" whose time is up; called often (every 20 ms).
  void tick();

  static const char* help();

 private:
  bool keyCommand(const std::string& word, std::istream& args);
  bool panelCommand(const std::string& word, std::istream& args);
  void holdChord(const std::vector<int>& keys);
  static std::string settled(const ScreenView& view);
  int splitPoint() const;

  PanelSimulator& m_panel;
  KeyScannerSimulator& m_keys;
  InstrumentRun* m_instrument;
  std::FILE* m_out;
  std::set<int> m_chord;  // the keys "chord" holds
  std::vector<std::pair<int64_t, int>> m_releases;  // "note": when each key goes up
  bool m_follow = false;
  std::string m_printed;  // the settled fields of the display as last printed
};

}  // namespace hostboard
