#pragma once
// The acceptance suite's kit: the instrument as its player and its board meet it. One object
// makes a board folder of its own (tools/make-board), starts the panel and key-scanner
// simulators on it and the built program beside them, and then offers only what a player and
// the board have: keys, panel switches and the dial, MIDI in and out, the script driver, the
// display and LEDs the panel frames carry, the sound the sound card writes, and the board's
// files and registers. It links nothing of the instrument.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "hostboard/Screen.h"
#include "instrument/AudioMeasure.h"
#include "instrument/MidiStream.h"

namespace instrument {

using hostboard::KeyScannerLog;
using hostboard::LedState;
using hostboard::PanelModel;
using hostboard::ScreenView;

// A panel frame and when it arrived.
struct PanelFrame {
  int64_t ns;
  std::vector<uint8_t> bytes;
};

class Instrument {
 public:
  struct Options {
    int bootMode = 0;
    int dcJack = 1;
    int battery = 4112;
    // Runs on the made board folder before the program starts (extra files, changed presets).
    std::function<void(const std::string& board)> prepare;
    std::vector<std::string> environment;  // "NAME=VALUE" for the program
  };

  Instrument();
  explicit Instrument(const Options& options);
  ~Instrument();  // quits the program and removes the board folder, unless keepBoard()
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // Started and ready: the style page drawn, the engine running, the start-up recall of set
  // list A-1 over (in a special boot mode: the version lines printed).
  bool ready() const { return m_ready; }
  const std::string& error() const { return m_error; }
  const std::string& board() const { return m_board; }
  std::string path(const std::string& boardPath) const { return m_board + boardPath; }
  std::string output() const;  // what the program printed
  // Ends the program with the script driver's "__quit"; its exit status.
  int quit();
  void keepBoard() { m_keep = true; }

  // The keyboard (key-scanner frames). Velocity as the scanner reports it.
  void key(int note, int velocity = 100);
  void release(int note);
  void chord(const std::vector<int>& notes, int velocity = 90);
  void releaseChord(const std::vector<int>& notes);
  void keyScannerFrame(const std::vector<uint8_t>& bytes);
  KeyScannerLog keyScanner() const;
  bool waitForKeyScanner(const std::function<bool(const KeyScannerLog&)>& done, int timeoutMs = 5000) const;

  // The panel, switches by the names printed on it ("START/STOP", "VARI 1/2", "7", "+ (10Key)").
  void press(const std::string& name);    // down
  void letGo(const std::string& name);    // up
  void tap(const std::string& name);      // down, then up
  void dial(int delta);
  // The display and the LEDs as a player reads them: fields by name ("Upper line", "Tempo",
  // "Measure", "Icons"), LEDs by name ("START/STOP", "VARI 1/2 (G)"); the text rendering.
  ScreenView screen() const;
  std::string field(const std::string& name) const;
  LedState led(const std::string& name) const;
  bool lit(const std::string& ledName) const { return led(ledName).level > 0; }
  // The condition gets the screen; it runs under the screen's lock, so it must not call the
  // kit's display functions.
  bool waitForScreen(const std::function<bool(const ScreenView&)>& done, int timeoutMs = 5000) const;
  bool waitForField(const std::string& name, const std::string& value, int timeoutMs = 5000) const;
  bool waitForLit(const std::string& ledName, bool on, int timeoutMs = 5000) const;
  // The frames as they came, for what the screen does not keep (the order and time of frames,
  // the power-off command).
  PanelModel panel() const;
  bool waitForPanel(const std::function<bool(const PanelModel&)>& done, int timeoutMs = 5000) const;
  std::vector<PanelFrame> panelFrames() const;  // every frame so far, with its time
  // The time of the first frame at or after fromNs that begins with the bytes, once it is in
  // the log (the screen may show it a moment before); -1 on timeout.
  int64_t waitForFrame(const std::vector<uint8_t>& head, int64_t fromNs, int timeoutMs = 1000) const;

  // MIDI in on a host MIDI device ("1-0" the host's cable, "0-0" the USB gadget); false when
  // the bytes could not be written whole.
  bool midiIn(const std::vector<uint8_t>& bytes, const std::string& device = "1-0");
  // Everything MIDI out carried so far; a mark is a position in it.
  std::vector<MidiMessage> midiOut() const;
  size_t midiMark() const;
  std::vector<MidiMessage> midiOutSince(size_t mark) const;
  bool waitForMidi(const std::function<bool(const MidiMessage&)>& match, size_t fromMark, int timeoutMs = 5000) const;

  // One Lua chunk through the script driver: its reply ("OK\t...", "ERR ...").
  std::string lua(const std::string& chunk, int timeoutMs = 10000);

  // The sound. A mark is a frame position of an output (0 the main output, 1 the energizer's);
  // audio() waits until the window has been written and reads it.
  uint64_t audioMark(int output = 0) const;
  Stereo audio(uint64_t fromFrame, int milliseconds, int output = 0) const;
  // The frame the output was at when the monotonic clock read ns (from the sound card's record
  // of when each period was handed over); 0 before the first period.
  uint64_t audioFrameAt(int64_t ns, int output = 0) const;
  // The window of the given length that starts now.
  Stereo listen(int milliseconds, int output = 0) const { return audio(audioMark(output), milliseconds, output); }

  // The board's files: a file's text, its lines, an I2C register ("0x.." as written; "" when
  // never written), the calls a board tool's stand-in logged.
  std::string file(const std::string& boardPath) const;
  std::vector<std::string> lines(const std::string& boardPath) const;
  bool exists(const std::string& boardPath) const;
  void writeFile(const std::string& boardPath, const std::string& text) const;
  std::string i2cRegister(int address, int reg, int bus = 1) const;
  std::vector<std::string> toolCalls(const std::string& tool) const;
  // The USB stick, the board folder's home/root/usb: plugged in or pulled out as the board's
  // mount handling does it (host/bin/usb-plug, usb-unplug); true once the display's USB mark
  // shows it.
  bool plugStick();
  bool unplugStick();

 private:
  void start(const Options& options);
  // A speaker EQ preset has been written (its first register, 0x20) and the amplifier unmuted.
  bool speakerEqWritten() const;
  // The tempo a user set list holds (SetList/SetListData_NN.json); -1 when it has none.
  int setListTempo(int number) const;
  void readMidiOut();
  std::string audioFile(int output) const;
  // M52600_TRACE_INSTRUMENT=1 prints every panel frame and MIDI-out chunk as it arrives.
  void trace(const char* what, const std::vector<uint8_t>& bytes) const;

  std::string m_board, m_error;
  bool m_ready = false, m_keep = false, m_trace = false;
  int64_t m_startNs = 0;
  std::unique_ptr<hostboard::PanelSimulator> m_panel;
  std::unique_ptr<hostboard::KeyScannerSimulator> m_keys;
  std::unique_ptr<hostboard::InstrumentRun> m_run;

  mutable std::mutex m_mutex;  // the MIDI-out and frame logs
  MidiAssembler m_midiOut;
  std::vector<PanelFrame> m_frames;
  bool m_stopReading = false;
  std::thread m_midiThread;
};

// Panel frames: whether one begins with the bytes; whether it shows a measure number (the field
// that shows the transpose while the style is stopped); the values the beat marks took, in order.
bool isFrame(const PanelFrame& frame, const std::vector<uint8_t>& head);
bool isMeasureNumber(const PanelFrame& frame);
std::vector<int> beatMarks(const std::vector<PanelFrame>& frames);
// The LED frame of a command for the LED of that name, at full level (1 lights, 6 flashes).
std::vector<uint8_t> ledFrame(int command, const std::string& ledName);

// The beats the panel showed between two times: TAP TEMPO's flashes, those of one moment (a bar
// head flashes it for the bar and for its first beat) counted once.
int beatsShown(const std::vector<PanelFrame>& frames, int64_t fromNs, int64_t toNs);

// The time of the next bar head that the panel shows: the beat flash of TAP TEMPO that comes
// with a new measure number; -1 on timeout.
int64_t nextBarHead(const Instrument& in, int timeoutMs);

// Whether the program runs under the board's emulator: slower, and on a loaded machine stalled
// for tens of milliseconds at times.
bool underEmulator();

// Waits until the condition holds, checking every 10 ms; false on timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);
void sleepMs(int milliseconds);  // nothing for a time already past

}  // namespace instrument
