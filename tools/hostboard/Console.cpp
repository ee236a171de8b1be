/*
 * Parses one command line at a time and turns it into calls on the panel, the key scanner or the
 * instrument, with replies printed to the given stream. run offers the first word to keyCommand,
 * then to panelCommand, and handles the remaining words itself. Pauses are not slept through here:
 * run returns a deadline, and for an LED a condition too, which the caller has to honour. Notes
 * with a length depend on tick being called regularly, since it sends their key-up. The last
 * printed display state is shared by "lcd" and printIfChanged.
 */
#include "hostboard/Console.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/MusicNames.h"
#include "hostboard/PanelSimulator.h"
#include "hostboard/PanelSwitches.h"

namespace hostboard {
namespace {

constexpr int kChordVelocity = 90;
constexpr int kKeyVelocity = 100;
constexpr int kDefaultSplitPoint = 60;
constexpr int kKeyMarkBase = 36;  // the LCD's key marks count from C2
constexpr int kSplitOff = 255;

// Upper case without blanks, for the words of a command ("down", "on").
std::string folded(const std::string& text) {
  std::string s;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) s += char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string rest(std::istream& in) {
  std::string s;
  std::getline(in, s);
  const size_t first = s.find_first_not_of(" \t");
  // The carriage return is trimmed too, so lines with CRLF endings give the same words.
  const size_t last = s.find_last_not_of(" \t\r");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

bool endsWithWord(std::string& text, const char* word) {
  const std::string w = std::string(" ") + word;
  // Folding drops the blank from both sides, so case does not matter, but a letter in its place
  // spoils the match: "Xdown" does not end with the word "down". Text that is only the word itself
  // is refused as well, which leaves a name to look up.
  if (text.size() <= w.size() || folded(text.substr(text.size() - w.size())) != folded(w)) return false;
  text.erase(text.size() - w.size());
  return true;
}

}  // namespace

Console::Console(PanelSimulator& panel, KeyScannerSimulator& keys, InstrumentRun* instrument, std::FILE* out)
    : m_panel(panel), m_keys(keys), m_instrument(instrument), m_out(out) {}

const char* Console::help() {
  return "key NOTE [VELOCITY]       a key down: C4 (60), F#3, Bb2 or a key number; velocity 100\n"
         "keyoff NOTE               the key up\n"
         "note NOTE SECONDS [VEL]   a key down, and up again after the time (the next line at once)\n"
         "chord NAME                holds the chord's keys in the lower zone: C, Cm7, F#maj7, G7sus4, C/E\n"
         "release                   lets the chord's keys go\n"
         "switch NAME|ID [down|up]  a panel switch pressed and released, or only down or up\n"
         "                          (START/STOP, INTRO, VARI 1/2, FILL ...; \"switches\" lists them)\n"
         "dial [ID] DELTA           the dial turned: dial +3, dial -1\n"
         "slider|joyx|joyy|pedal|battery VALUE   an analog control, 0..16383\n"
         "dcjack 0|1, power 0|1, poweroff        the key scanner's adapter, POWER and power-off byte\n"
         "lua CHUNK                 one Lua line through the instrument's script driver, its reply\n"
         "lcd                       the display now\n"
         "leds                      the LEDs that are lit\n"
         "display on|off            the display printed whenever it changes\n"
         "wait SECONDS              the next line after a pause\n"
         "waitled NAME on|off [S]   the next line once the LED is on (off), after S seconds (30) at most\n"
         "say TEXT                  prints the text\n"
         "help, quit\n";
}

// The display gives the split as a key mark, so mark 24 becomes key 24 + 36 = 60. Marks 0 and 255
// carry no split, and key 60 stands in for them.
int Console::splitPoint() const {
  const int mark = m_panel.model().splitPoint;
  return mark == kSplitOff || mark == 0 ? kDefaultSplitPoint : mark + kKeyMarkBase;
}

// The hand lifts from the old chord and strikes the new one whole, common keys too.
void Console::holdChord(const std::vector<int>& keys) {
  // Only keys recorded in m_chord are lifted, so keys held by "key" get no key-up from here. An
  // empty list therefore works as "release".
  for (int key : m_chord) m_keys.keyOff(key);
  m_chord.clear();
  for (int key : keys) {
    m_keys.keyOn(key, kChordVelocity);
    m_chord.insert(key);
  }
}

// Returns true once the word is one of its own, even if the arguments were bad and only a message
// was printed. Returning false then would make run report an unknown command as well.
bool Console::keyCommand(const std::string& word, std::istream& args) {
  if (word == "key" || word == "keyoff" || word == "note") {
    std::string note;
    double seconds = 0;
    int velocity = kKeyVelocity;
    args >> note;
    // The length is read only for "note"; for the other words the next number is the velocity.
    // "note C4 0.5 90" gives 0.5 s and velocity 90, while "key C4 90" goes straight to 90.
    const bool timed = word != "note" || (args >> seconds && seconds >= 0);
    // A failed read can leave 0 in velocity, so the default is set again.
    if (!(args >> velocity)) velocity = kKeyVelocity;
    const int key = parseNote(note);
    if (key < 0 || !timed || velocity < 0 || velocity > 127) {
      std::fprintf(m_out, "[console] %s: no such note, length or velocity (C4, F#3, Bb2, 60; velocity 0..127)\n", word.c_str());
    } else if (word == "keyoff") {
      m_keys.keyOff(key);
    } else {
      m_keys.keyOn(key, velocity);
      // The key-up is queued with its deadline and left to tick, so the next command can run while
      // the key sounds.
      if (word == "note") m_releases.emplace_back(monotonicNs() + int64_t(seconds * 1e9), key);
    }
  } else if (word == "chord") {
    const std::string name = rest(args);
    const std::vector<int> keys = chordKeys(name, splitPoint());
    if (keys.empty()) std::fprintf(m_out, "[console] chord: no chord named \"%s\" (C, Cm, C7, Cm7, Cmaj7, C6, Cdim, Caug, Csus4, C/E ...)\n", name.c_str());
    else holdChord(keys);
  } else if (word == "release") {
    holdChord({});
  } else {
    return false;
  }
  return true;
}

bool Console::panelCommand(const std::string& word, std::istream& args) {
  if (word == "switch") {
    std::string name = rest(args);
    int state = -1;  // pressed and released
    if (endsWithWord(name, "down")) {
      state = 1;
    } else if (endsWithWord(name, "up")) {
      state = 0;
    } else {  // the host board's numeric form, "switch 8 1"
      std::istringstream numbers(name);
      int number = -1, down = -1;
      std::string more;
      // Exactly two numbers count, the second 0 or 1: "switch 8 1" presses switch 8 and leaves it
      // down. Anything else keeps the whole text as the name, so names that contain digits still
      // reach the lookup.
      if (numbers >> number >> down && !(numbers >> more) && (down == 0 || down == 1)) {
        state = down;
        name = std::to_string(number);
      }
    }
    const PanelSwitch* const switch_ = findPanelSwitch(name);
    if (!switch_) {
      std::fprintf(m_out, "[console] switch: no switch \"%s\" (\"switches\" lists them)\n", name.c_str());
      return true;
    }
    auto press = [&](bool isDown) {
      // A switch wired to the key scanner goes out as its power signal, the others by id through
      // the panel.
      if (switch_->onKeyScanner) m_keys.power(isDown);
      else m_panel.pressSwitch(switch_->id, isDown);
    };
    // State -1 passes both tests and gives a press followed by a release; 1 stops after the press,
    // and 0 sends the release alone.
    if (state != 0) press(true);
    if (state != 1) press(false);
  } else if (word == "switches") {
    for (const PanelSwitch& sw : panelSwitches())
      std::fprintf(m_out, "%2d %s%s\n", sw.id, sw.name, sw.id >= 30 && sw.id <= 39 ? " (10Key)" : "");
  } else if (word == "dial") {
    int a = 0, b = 0;
    if (!(args >> a)) std::fprintf(m_out, "[console] dial: dial [ID] DELTA\n");
    else if (args >> b) m_panel.turnDial(a, b);
    else m_panel.turnDial(0, a);
  } else {
    static const char* const kAnalog[] = {"slider", "joyx", "joyy", "pedal", "battery", "dcjack", "power", "poweroff"};
    if (std::find(std::begin(kAnalog), std::end(kAnalog), word) == std::end(kAnalog)) return false;
    int value = 0;
    // A missing or non-numeric value counts as 0, so "slider" alone moves the slider to 0.
    args >> value;
    if (word == "slider") m_panel.moveSlider(value);
    else if (word == "joyx") m_panel.moveJoystickX(value);
    else if (word == "joyy") m_panel.moveJoystickY(value);
    else if (word == "pedal") m_keys.pedal(value);
    else if (word == "battery") m_keys.battery(value);
    else if (word == "dcjack") m_keys.dcJack(value);
    else if (word == "power") m_keys.power(value != 0);
    else m_keys.sendRaw({0xFC});
  }
  return true;
}

Console::SNext Console::run(const std::string& line) {
  SNext next;
  std::istringstream args(line);
  std::string word;
  args >> word;
  if (word.empty() || word[0] == '#') return next;
  if (keyCommand(word, args) || panelCommand(word, args)) return next;
  if (word == "quit") {
    next.quit = true;
  } else if (word == "lua") {
    const std::string chunk = rest(args);
    if (!m_instrument) std::fprintf(m_out, "[console] lua: no instrument runs beside this host board\n");
    else {
      const std::string reply = m_instrument->call(chunk, 30000);
      // An empty reply is taken for a timeout, so the 30 s in the text must match the 30000 passed
      // above.
      std::fprintf(m_out, "%s\n", reply.empty() ? "[console] lua: no reply within 30 s" : reply.c_str());
    }
  } else if (word == "lcd") {
    const std::string text = screen();
    // Records this state as printed, so that a followed display does not print it again at once.
    m_printed = settled(m_panel.screen().view());
    std::fprintf(m_out, "%s", text.c_str());
  } else if (word == "leds") {
    const std::string lit = m_panel.screen().field("LEDs");
    std::fprintf(m_out, "LEDs: %s\n", lit.empty() ? "none" : lit.c_str());
  } else if (word == "display") {
    const std::string mode = rest(args);
    if (mode == "on" || mode == "off") m_follow = mode == "on";
    else std::fprintf(m_out, "[console] display on|off\n");
  } else if (word == "wait") {
    double seconds = 0;
    if (args >> seconds && seconds >= 0) next.resumeNs = monotonicNs() + int64_t(seconds * 1e9);
    else std::fprintf(m_out, "[console] wait SECONDS\n");
  } else if (word == "waitled") {
    std::string words = rest(args), limit;
    double seconds = 30;
    const size_t last = words.find_last_of(' ');
    // A last word that starts with a digit is the time limit: "waitled FILL on 10" gives 10 s and
    // leaves "FILL on". In "waitled VARI 1 on" the last word is "on", so the 1 stays in the name.
    // rest has trimmed the end, so a character does follow the last blank.
    if (last != std::string::npos && std::isdigit(static_cast<unsigned char>(words[last + 1]))) {
      seconds = std::atof(words.c_str() + last + 1);
      words.erase(last);
    }
    const bool on = endsWithWord(words, "on");
    const bool off = !on && endsWithWord(words, "off");
    const int led = panelLedByName(words);
    if (led < 0 || (!on && !off)) {
      std::fprintf(m_out, "[console] waitled NAME on|off [SECONDS]\n");
    } else {
      next.resumeNs = monotonicNs() + int64_t(seconds * 1e9);
      // The condition holds a pointer to this console, so the console must outlive the returned
      // SNext. The LED is read afresh at each call.
      next.until = [this, led, on] { return m_panel.screen().led(led).lit() == on; };
    }
  } else if (word == "say") {
    std::fprintf(m_out, "%s\n", rest(args).c_str());
  } else if (word == "help") {
    std::fprintf(m_out, "%s", help());
  } else {
    std::fprintf(m_out, "[console] unknown command: %s (\"help\" lists them)\n", line.c_str());
  }
  std::fflush(m_out);
  return next;
}

std::string Console::screen() const { return m_panel.screen().text(); }

void Console::tick() {
  const int64_t now = monotonicNs();
  // The index stays put after an erase, because the next entry moves into the freed place. Entries
  // are not sorted by time, so the scan cannot stop at the first one that is still waiting.
  for (size_t i = 0; i < m_releases.size();) {
    if (m_releases[i].first > now) {
      ++i;
      continue;
    }
    m_keys.keyOff(m_releases[i].second);
    m_releases.erase(m_releases.begin() + std::ptrdiff_t(i));
  }
}

// The fields whose changes print the display: all but those that move with the music.
std::string Console::settled(const ScreenView& view) {
  std::string s;
  for (const ScreenField& f : view.fields)
    if (f.name != "Beat" && f.name != "Measure" && f.name != "Keys") s += f.name + ": " + f.value + "\n";
  return s;
}

bool Console::printIfChanged() {
  // One view serves both the comparison and the printout, so the text shown belongs to the state
  // that is remembered.
  const ScreenView view = m_panel.screen().view();
  const std::string now = settled(view);
  if (now == m_printed) return false;
  m_printed = now;
  std::fprintf(m_out, "%s", view.text.c_str());
  std::fflush(m_out);
  return true;
}

}  // namespace hostboard
