/*
 * Runs the real program in a temporary board folder beside a simulated panel and key scanner, and
 * lets a test act on it and watch it. start() builds this up step by step and leaves m_ready set
 * once start-up has settled, or the reason for a failure in m_error. Input goes through the
 * simulators, a MIDI device file or a script call; results come back from the screen, the recorded
 * frames and messages, and files on the board. m_mutex guards the recorded frames and MIDI
 * messages, which grow while the test reads them. A mark or time taken before an action limits a
 * later search to what followed it.
 */
#include "instrument/Instrument.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sstream>

namespace instrument {
namespace {

// The program runs slower under the board's emulator: waits for it are longer.
const int kSlow = std::string(M52600_EMULATOR).empty() ? 1 : 4;

// The panel's switch of a name printed on it; a name the panel does not have is the case's
// mistake.
int switchId(const std::string& name) {
  const hostboard::PanelSwitch* known = hostboard::panelSwitchByName(name);
  if (!known) throw std::invalid_argument("no panel switch \"" + name + "\"");
  return known->id;
}

}  // namespace

bool isFrame(const PanelFrame& frame, const std::vector<uint8_t>& head) {
  return frame.bytes.size() >= head.size() && std::equal(head.begin(), head.end(), frame.bytes.begin());
}

// Bytes 4 to 9 hold the characters, so byte 6 begins the second one; the length test before it
// keeps the index in range.
bool isMeasureNumber(const PanelFrame& frame) {
  // F0 07 0C 0A, three characters of two bytes, the flags: the transpose has '/' second.
  return frame.bytes.size() == 11 && isFrame(frame, {0xF0, 0x07, 0x0C, 0x0A}) && frame.bytes[6] != '/';
}

std::vector<int> beatMarks(const std::vector<PanelFrame>& frames) {
  std::vector<int> out;
  for (const PanelFrame& f : frames)
    if (f.bytes.size() == 5 && isFrame(f, {0xF0, 0x01, 0x0C, 0x09})) out.push_back(f.bytes[4]);
  return out;
}

std::vector<uint8_t> ledFrame(int command, const std::string& ledName) {
  const int led = hostboard::panelLedByName(ledName);
  if (led == hostboard::kNoLed) throw std::invalid_argument("no panel LED \"" + ledName + "\"");
  return {0xF0, 0x02, 0x0E, uint8_t(command), uint8_t(led), 0x7F};
}

int beatsShown(const std::vector<PanelFrame>& frames, int64_t fromNs, int64_t toNs) {
  const std::vector<uint8_t> flash = ledFrame(6, "TAP TEMPO");
  int beats = 0;
  int64_t last = -1;
  for (const PanelFrame& f : frames) {
    if (f.ns <= fromNs || f.ns >= toNs || f.bytes != flash) continue;
    // Flashes up to 30 ms after the previous one belong to the same beat: at 0, 10 and 500 ms they
    // make two beats.
    if (last < 0 || f.ns - last > 30000000) ++beats;
    last = f.ns;
  }
  return beats;
}

// Waits for a measure number that arrives after the call, then goes back to the closest TAP TEMPO
// flash before it and returns that flash's time; -1 on timeout.
int64_t nextBarHead(const Instrument& in, int timeoutMs) {
  const std::vector<uint8_t> flash = ledFrame(6, "TAP TEMPO");
  const size_t from = in.panelFrames().size();
  int64_t head = -1;
  waitUntil(
      [&] {
        const std::vector<PanelFrame> frames = in.panelFrames();
        for (size_t i = from; i < frames.size(); ++i) {
          if (!isMeasureNumber(frames[i])) continue;
          // Searches backwards from the frame before the measure number and stops at the first new
          // frame; when no flash lies between, the outer loop tries the next measure number.
          for (size_t j = i; j-- > from;)
            if (frames[j].bytes == flash) return head = frames[j].ns, true;
        }
        return false;
      },
      timeoutMs);
  return head;
}

bool underEmulator() { return kSlow > 1; }

// The condition is tested before the time, so it runs at least once, even with a timeout of 0.
// Only the sleeps are counted: a slow condition makes the real wait longer.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    if (done()) return true;
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
}

void sleepMs(int milliseconds) {
  if (milliseconds > 0) usleep(useconds_t(milliseconds) * 1000);
}

Instrument::Instrument() : Instrument(Options{}) {}

void Instrument::trace(const char* what, const std::vector<uint8_t>& bytes) const {
  std::printf("%9.3f %s %s\n", double(hostboard::monotonicNs() - m_startNs) / 1e9, what,
              hostboard::PanelSimulator::hex(bytes).c_str());
}

Instrument::Instrument(const Options& options) { start(options); }

// A failed step sets m_error and returns with m_ready still false, and the destructor clears up
// whatever exists by then. The order matters: board files, then the simulators and recorders, then
// the program, so that its first output is already recorded.
void Instrument::start(const Options& options) {
  m_startNs = hostboard::monotonicNs();
  char folder[] = "/tmp/m52600-instrumentXXXXXX";
  if (!mkdtemp(folder)) {
    m_error = "cannot make a board folder";
    return;
  }
  m_board = folder;
  if (!hostboard::makeBoard(m_board, M52600_SOURCE_DIR, M52600_BUILD_DIR, M52600_EMULATOR)) {
    m_error = "tools/make-board failed, see " + m_board + ".make-board.log";
    return;
  }
  // The board's files exist by now and the program has not read them yet.
  if (options.prepare) options.prepare(m_board);
  hostboard::PanelSimulator::Options panel;
  panel.bootMode = options.bootMode;
  m_panel.reset(new hostboard::PanelSimulator(m_board, panel));
  hostboard::KeyScannerSimulator::Options keys;
  keys.dcJack = options.dcJack;
  keys.battery = options.battery;
  m_keys.reset(new hostboard::KeyScannerSimulator(m_board, keys));
  if (!m_panel->ok() || !m_keys->ok()) {
    m_error = "simulators: " + m_panel->error() + " " + m_keys->error();
    return;
  }
  m_trace = std::getenv("M52600_TRACE_INSTRUMENT") != nullptr;
  m_panel->onFrame([this](const std::vector<uint8_t>& frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.push_back({hostboard::monotonicNs(), frame});
    if (m_trace) trace("panel", frame);
  });
  m_midiThread = std::thread([this] { readMidiOut(); });
  m_run.reset(new hostboard::InstrumentRun(m_board, M52600_BUILD_DIR, M52600_EMULATOR));
  if (!m_run->start(options.environment)) {
    m_error = "cannot start the program";
    return;
  }
  const int slow = kSlow;
  if (!m_run->waitForOutput("\nKernel: ", 60000 * slow)) {
    m_error = "the program did not start:\n" + output();
    return;
  }
  if (options.bootMode != 0) {
    m_ready = true;
    return;
  }
  // The style page has drawn its transport marks and the engine pump has sent the key scanner
  // its start.
  const bool started = m_panel->waitFor([](const PanelModel& m) { return m.menu[8] != 0; }, 10000 * slow) &&
                       m_keys->waitFor([](const KeyScannerLog& log) { return log.starts > 0; }, 10000 * slow);
  if (!started) {
    m_error = "the style page or the engine did not start:\n" + output();
    return;
  }
  // Start-up ends with the recall of set list A-1, whose last step writes its speaker EQ into
  // the amplifier and unmutes it, after it has set the set list's tempo. Then the display shows
  // that tempo and falls quiet. (The write holds the user interface, so the quiet is counted
  // from its end.)
  int64_t written = 0;
  // The three waits depend on this order. The clock value stored in written is not 0, so the
  // assignment also counts as true.
  const bool settled =
      waitUntil([&] { return speakerEqWritten() && (written = hostboard::monotonicNs()); }, 10000 * slow) &&
      m_panel->screen().waitFor(
          [tempo = std::to_string(setListTempo(1))](const ScreenView& v) { return v.field("Tempo") == tempo; },
          10000 * slow) &&
      waitUntil(
          [&] {
            // Quiet counts from the later of the two times: with the write seen at 5.0 s and the
            // last frame at 5.1 s, it is reached after 5.4 s. back() needs at least one frame, and
            // the waits before have already seen panel output.
            std::lock_guard<std::mutex> lock(m_mutex);
            return hostboard::monotonicNs() - std::max(written, m_frames.back().ns) > 300000000;
          },
          10000 * slow);
  if (!settled) {
    m_error = "the recall of set list A-1 did not finish (no speaker EQ written, or the panel does not settle):\n" +
              output();
    return;
  }
  m_ready = true;
}

// The program quits first, so the reader thread can still take its last MIDI bytes; the simulators
// go next and the folder last, since they work in it.
Instrument::~Instrument() {
  if (m_run) m_run->quit(10000);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopReading = true;
  }
  if (m_midiThread.joinable()) m_midiThread.join();
  m_run.reset();
  m_keys.reset();
  m_panel.reset();
  if (m_board.empty()) return;
  if (m_keep) {
    std::printf("board folder kept: %s\n", m_board.c_str());
    return;
  }
  std::system(("rm -rf '" + m_board + "' '" + m_board + ".make-board.log'").c_str());
}

// Finds the number by plain text search, not by parsing the JSON: set list 1 is
// SetListData_01.json, and atoi reads what follows the colon. A missing file or key gives -1.
int Instrument::setListTempo(int number) const {
  char name[64];
  std::snprintf(name, sizeof name, "/home/root/tmp/SetList/SetListData_%02d.json", number);
  const std::string text = file(name);
  const size_t key = text.find("\"49_Tempo\"");
  const size_t colon = key == std::string::npos ? key : text.find(':', key);
  return colon == std::string::npos ? -1 : std::atoi(text.c_str() + colon + 1);
}

// Goes back to the latest write of register 0x20 and looks for the unmute after it, so an earlier,
// finished sequence does not count while a new one is under way.
bool Instrument::speakerEqWritten() const {
  const std::vector<std::string> calls = toolCalls("i2cset");
  for (size_t i = calls.size(); i-- > 0;)
    if (calls[i].find(" 0x2a 0x20 ") != std::string::npos)
      return std::find(calls.begin() + long(i), calls.end(), "-f -y 1 0x2a 0x06 0x00") != calls.end();
  return false;
}

std::string Instrument::output() const { return m_run ? m_run->output() : std::string(); }

int Instrument::quit() { return m_run ? m_run->quit() : -1; }

// Runs on m_midiThread. The reader hands back the whole stream so far, and seen marks how much of
// it has been parsed, so a byte goes into m_midiOut only once.
void Instrument::readMidiOut() {
  hostboard::MidiOutReader reader(m_board + "/dev/snd/hostmidi/0-0/out");
  size_t seen = 0;
  for (;;) {
    const std::vector<uint8_t>& bytes = reader.poll();
    const int64_t now = hostboard::monotonicNs();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (bytes.size() > seen) m_midiOut.take(bytes.data() + seen, bytes.size() - seen, now);
      if (m_trace && bytes.size() > seen) trace("midi out", std::vector<uint8_t>(bytes.begin() + long(seen), bytes.end()));
      seen = bytes.size();
      // Tested after the bytes are taken, so what the last poll brought is not lost.
      if (m_stopReading) return;
    }
    usleep(1000);
  }
}

void Instrument::key(int note, int velocity) { m_keys->keyOn(note, velocity); }
void Instrument::release(int note) { m_keys->keyOff(note); }
void Instrument::chord(const std::vector<int>& notes, int velocity) {
  for (int note : notes) key(note, velocity);
}
void Instrument::releaseChord(const std::vector<int>& notes) {
  for (int note : notes) release(note);
}
void Instrument::keyScannerFrame(const std::vector<uint8_t>& bytes) { m_keys->sendRaw(bytes); }
KeyScannerLog Instrument::keyScanner() const { return m_keys->log(); }
bool Instrument::waitForKeyScanner(const std::function<bool(const KeyScannerLog&)>& done, int timeoutMs) const {
  return m_keys->waitFor(done, timeoutMs);
}

void Instrument::press(const std::string& name) { m_panel->pressSwitch(switchId(name), true); }
void Instrument::letGo(const std::string& name) { m_panel->pressSwitch(switchId(name), false); }
void Instrument::tap(const std::string& name) {
  press(name);
  sleepMs(30);
  letGo(name);
}
void Instrument::dial(int delta) { m_panel->turnDial(0, delta); }

ScreenView Instrument::screen() const { return m_panel->screen().view(); }
std::string Instrument::field(const std::string& name) const { return m_panel->screen().field(name); }
LedState Instrument::led(const std::string& name) const { return m_panel->screen().led(name); }
bool Instrument::waitForScreen(const std::function<bool(const ScreenView&)>& done, int timeoutMs) const {
  return m_panel->screen().waitFor(done, timeoutMs);
}
bool Instrument::waitForField(const std::string& name, const std::string& value, int timeoutMs) const {
  return waitForScreen([&](const ScreenView& v) { return v.field(name) == value; }, timeoutMs);
}
bool Instrument::waitForLit(const std::string& ledName, bool on, int timeoutMs) const {
  return waitForScreen([&](const ScreenView& v) { return (v.led(ledName).level > 0) == on; }, timeoutMs);
}

PanelModel Instrument::panel() const { return m_panel->model(); }
bool Instrument::waitForPanel(const std::function<bool(const PanelModel&)>& done, int timeoutMs) const {
  return m_panel->waitFor(done, timeoutMs);
}
// Frames already recorded count too, if they are not older than fromNs; the result is the time of
// the first match, or -1 on timeout.
int64_t Instrument::waitForFrame(const std::vector<uint8_t>& head, int64_t fromNs, int timeoutMs) const {
  int64_t at = -1;
  waitUntil(
      [&] {
        for (const PanelFrame& f : panelFrames())
          if (f.ns >= fromNs && isFrame(f, head)) return at = f.ns, true;
        return false;
      },
      timeoutMs);
  return at;
}

// Returns a copy, since the frame callback can grow the vector, and so move it, once the lock is
// released.
std::vector<PanelFrame> Instrument::panelFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

// O_NONBLOCK keeps open and write from waiting, so bytes that cannot be taken whole at once give
// false.
bool Instrument::midiIn(const std::vector<uint8_t>& bytes, const std::string& device) {
  const int fd = open((m_board + "/dev/snd/hostmidi/" + device + "/in").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool whole = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  return whole;
}

std::vector<MidiMessage> Instrument::midiOut() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_midiOut.messages();
}
// Take the mark before the action: with 12 messages so far it is 12, and midiOutSince then starts
// at the first new one.
size_t Instrument::midiMark() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_midiOut.messages().size();
}
std::vector<MidiMessage> Instrument::midiOutSince(size_t mark) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::vector<MidiMessage>& all = m_midiOut.messages();
  return std::vector<MidiMessage>(all.begin() + long(std::min(mark, all.size())), all.end());
}
bool Instrument::waitForMidi(const std::function<bool(const MidiMessage&)>& match, size_t fromMark,
                             int timeoutMs) const {
  return waitUntil(
      [&] {
        for (const MidiMessage& m : midiOutSince(fromMark))
          if (match(m)) return true;
        return false;
      },
      timeoutMs);
}

std::string Instrument::lua(const std::string& chunk, int timeoutMs) { return m_run->call(chunk, timeoutMs); }

std::string Instrument::audioFile(int output) const {
  return m_board + (output == 0 ? "/var/audio/pcm-0-0.wav" : "/var/audio/pcm-1-0.wav");
}

uint64_t Instrument::audioMark(int output) const { return hostboard::framesWritten(audioFile(output)); }

// Takes the latest period that began at or before ns and adds the time since: 1 ms after a period
// at frame 6400 gives 6444. The result is capped at the next period's start, or 64 frames on for
// the last one; a time before the first period gives 0.
uint64_t Instrument::audioFrameAt(int64_t ns, int output) const {
  std::string times = audioFile(output);
  times.replace(times.rfind('.'), std::string::npos, ".times");
  const std::vector<hostboard::PeriodTime> periods = hostboard::readPeriodTimes(times);
  for (size_t i = periods.size(); i-- > 0;) {
    if (periods[i].ns > ns) continue;
    const uint64_t next = i + 1 < periods.size() ? periods[i + 1].frame : periods[i].frame + 64;
    const uint64_t later = uint64_t(double(ns - periods[i].ns) * kSampleRate / 1e9);
    return std::min(periods[i].frame + later, next);
  }
  return 0;
}

Stereo Instrument::audio(uint64_t fromFrame, int milliseconds, int output) const {
  const uint64_t frames = uint64_t(milliseconds) * uint64_t(kSampleRate) / 1000;
  const std::string file = audioFile(output);
  // The result is not checked: after a timeout the samples that exist are returned, and the block
  // is shorter than asked for.
  waitUntil([&] { return hostboard::framesWritten(file) >= fromFrame + frames; }, (milliseconds * 3 + 5000) * kSlow);
  std::vector<int32_t> samples = hostboard::readSamples(file, fromFrame);
  // Samples are interleaved, two to a frame, and the read can go past the wanted span, so the
  // surplus is cut: 500 ms keep 22050 frames or 44100 samples.
  samples.resize(std::min(samples.size(), size_t(frames) * 2));
  Stereo out;
  out.left.reserve(samples.size() / 2);
  out.right.reserve(samples.size() / 2);
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    // Divides by 2^23, so 4194304 becomes 0.5.
    out.left.push_back(float(samples[i]) / 8388608.0f);
    out.right.push_back(float(samples[i + 1]) / 8388608.0f);
  }
  return out;
}

// A missing file reads as empty text, so lines and toolCalls then return an empty list.
std::string Instrument::file(const std::string& boardPath) const {
  std::ifstream in(path(boardPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Instrument::lines(const std::string& boardPath) const {
  std::istringstream in(file(boardPath));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool Instrument::exists(const std::string& boardPath) const {
  struct stat st{};
  return stat(path(boardPath).c_str(), &st) == 0;
}

void Instrument::writeFile(const std::string& boardPath, const std::string& text) const {
  std::ofstream(path(boardPath), std::ios::binary) << text;
}

// Register 0x24 of device 0x2a on bus 1 is the file /var/i2c/1/0x2a/0x24. Its first line is
// returned as text, or an empty string when there is none.
std::string Instrument::i2cRegister(int address, int reg, int bus) const {
  char name[64];
  std::snprintf(name, sizeof name, "/var/i2c/%d/0x%02x/0x%02x", bus, address, reg);
  const std::vector<std::string> text = lines(name);
  return text.empty() ? std::string() : text[0];
}

std::vector<std::string> Instrument::toolCalls(const std::string& tool) const { return lines("/host/bin/" + tool + ".log"); }

namespace {
bool showsUsb(const ScreenView& v) {
  const std::string icons = v.field("Icons");
  return icons.find("USB") != std::string::npos;
}
}  // namespace

// True only when the script succeeds and the USB icon then shows within 5 s, so the program has
// noticed the stick by the time this returns.
bool Instrument::plugStick() {
  if (std::system(("'" + m_board + "/host/bin/usb-plug'").c_str()) != 0) return false;
  return waitForScreen(showsUsb, 5000);
}

bool Instrument::unplugStick() {
  if (std::system(("'" + m_board + "/host/bin/usb-unplug'").c_str()) != 0) return false;
  return waitForScreen([](const ScreenView& v) { return !showsUsb(v); }, 5000);
}

}  // namespace instrument
