// The built instrument on the host board, end to end: both simulators, the fixture styles
// and sounds, the host sound card and the host MIDI devices. The panel starts the style, whose
// notes reach MIDI out while the panel shows the transport LED and the beat; a key frame from
// the key scanner sounds in the playback file and reaches MIDI out; REC and START/STOP record
// a user song that is listed and reads back as a Standard MIDI File.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostboard/InstrumentRun.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "presetfix/DemoPresets.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"

namespace {

using hostboard::PanelModel;

constexpr int kSong = 1, kFill = 5, kIntro = 7, kStartStop = 8, kRec = 10, kLower = 14, kDrum = 15, kPercussion = 16,
              kBass = 17, kCategoryUp = 43;
constexpr int kLedVari12Red = 5, kLedCountIn = 10, kLedStartStop = 13, kLedRec = 16;

struct NoteOn {
  int channel, key, velocity;
};

// Each whole channel message of a MIDI byte stream, by running status (real-time bytes and
// SysEx skipped): its status byte and data bytes.
void forEachMessage(const std::vector<uint8_t>& bytes, const std::function<void(int, const std::vector<int>&)>& fn) {
  int status = 0;
  std::vector<int> data;
  bool sysEx = false;
  for (uint8_t b : bytes) {
    if (b >= 0xF8) continue;
    if (sysEx) {
      sysEx = b != 0xF7 && b < 0x80;
      if (b < 0x80 || b == 0xF7) continue;
    }
    if (b == 0xF0) {
      sysEx = true;
      status = 0;
      continue;
    }
    if (b & 0x80) {
      status = b < 0xF0 ? b : 0;
      data.clear();
      continue;
    }
    if (!status) continue;
    data.push_back(b);
    const size_t needed = (status & 0xE0) == 0xC0 ? 1 : 2;
    if (data.size() < needed) continue;
    fn(status, data);
    data.clear();
  }
}

std::vector<NoteOn> noteOns(const std::vector<uint8_t>& bytes) {
  std::vector<NoteOn> notes;
  forEachMessage(bytes, [&](int status, const std::vector<int>& data) {
    if ((status & 0xF0) == 0x90 && data[1] > 0) notes.push_back({status & 0x0F, data[0], data[1]});
  });
  return notes;
}

// The last value of each channel's controllers (-1: never sent).
struct Controllers {
  int value[16][128];
  explicit Controllers(const std::vector<uint8_t>& bytes) {
    for (auto& channel : value) std::fill(std::begin(channel), std::end(channel), -1);
    forEachMessage(bytes, [&](int status, const std::vector<int>& data) {
      if ((status & 0xF0) == 0xB0) value[status & 0x0F][data[0]] = data[1];
    });
  }
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (done()) return true;
    usleep(10000);
  }
  return false;
}

std::vector<std::string> lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

std::string fileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}

// A Standard MIDI File as the recorder writes it: format 0, one track, 480 ticks per quarter,
// chunks that fill the file exactly and a track that ends with its end-of-track event.
void expectStandardMidiFile(const std::string& smf) {
  ASSERT_GE(smf.size(), 22u);
  ASSERT_EQ(smf.compare(0, 4, "MThd"), 0);
  EXPECT_EQ(be32(smf, 4), 6u);
  EXPECT_EQ(uint8_t(smf[8]) << 8 | uint8_t(smf[9]), 0);     // format 0
  EXPECT_EQ(uint8_t(smf[10]) << 8 | uint8_t(smf[11]), 1);   // one track
  EXPECT_EQ(uint8_t(smf[12]) << 8 | uint8_t(smf[13]), 480);
  ASSERT_EQ(smf.compare(14, 4, "MTrk"), 0);
  const uint32_t length = be32(smf, 18);
  ASSERT_EQ(22u + length, smf.size());
  EXPECT_EQ(smf.substr(smf.size() - 3), std::string("\xFF\x2F\x00", 3));
}

class InstrumentEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/m52600-e2eXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_board = folder;
    ASSERT_TRUE(hostboard::makeBoard(m_board, M52600_SOURCE_DIR, M52600_BUILD_DIR, M52600_EMULATOR));
    m_panel.reset(new hostboard::PanelSimulator(m_board, {}));
    m_keys.reset(new hostboard::KeyScannerSimulator(m_board, {}));
    ASSERT_TRUE(m_panel->ok()) << m_panel->error();
    ASSERT_TRUE(m_keys->ok()) << m_keys->error();
    m_run.reset(new hostboard::InstrumentRun(m_board, M52600_BUILD_DIR, M52600_EMULATOR));
    ASSERT_TRUE(m_run->start({}));
    ASSERT_TRUE(m_run->waitForOutput("\nKernel: ", 60000)) << m_run->output();
    m_midi.reset(new hostboard::MidiOutReader(m_board + "/dev/snd/hostmidi/0-0/out"));
    // The UI runs once the style page has drawn its transport marks; the engine pump has
    // started when the key scanner gets FA, and its first cycles activate the style.
    ASSERT_TRUE(m_panel->waitFor([](const PanelModel& m) { return m.menu[8] != 0; }, 10000));
    ASSERT_TRUE(m_keys->waitFor([](const hostboard::KeyScannerLog& log) { return log.starts > 0; }, 10000));
    usleep(500000);
  }
  void TearDown() override {
    if (m_run) {
      const std::string out = m_run->output();
      EXPECT_EQ(m_run->quit(), 0) << out;
    }
    m_midi.reset();
    m_run.reset();
    m_keys.reset();
    m_panel.reset();
    if (!HasFailure()) std::system(("rm -rf " + m_board + " " + m_board + ".make-board.log").c_str());
    else std::printf("board folder kept: %s\n", m_board.c_str());
  }
  void tap(int id) {
    m_panel->pressSwitch(id, true);
    m_panel->pressSwitch(id, false);
  }
  bool led(int index, bool on, int timeoutMs = 5000) {
    return m_panel->waitFor([&](const PanelModel& m) { return (m.ledLevel[index] != 0) == on; }, timeoutMs);
  }
  std::string wav() const { return m_board + "/var/audio/pcm-0-0.wav"; }
  std::string presets() const { return m_board + "/home/root/tmp"; }

  std::string m_board;
  std::unique_ptr<hostboard::PanelSimulator> m_panel;
  std::unique_ptr<hostboard::KeyScannerSimulator> m_keys;
  std::unique_ptr<hostboard::InstrumentRun> m_run;
  std::unique_ptr<hostboard::MidiOutReader> m_midi;
};

TEST_F(InstrumentEndToEnd, StartStopPlaysTheStyleOnMidiOutWithTheTransportLedAndTheBeat) {
  tap(kStartStop);
  ASSERT_TRUE(led(kLedStartStop, true));
  // The accompaniment's notes on the style channels (9..16).
  EXPECT_TRUE(waitUntil(
      [&] {
        for (const NoteOn& n : noteOns(m_midi->poll()))
          if (n.channel >= 8) return true;
        return false;
      },
      10000));
  // The beat marks move with the arranger's beats.
  std::set<int> beats;
  waitUntil(
      [&] {
        beats.insert(m_panel->model().beat);
        return beats.size() >= 3;
      },
      8000);
  EXPECT_GE(beats.size(), 3u);
  // A fill waits or plays: the element lamps flash on the beat (the fill's, then the
  // variation's that follows it).
  auto elementFlashes = [](const PanelModel& m) {
    int n = 0;
    for (int led = kLedVari12Red; led <= kLedCountIn; ++led) n += m.ledFlashes[led];
    return n;
  };
  const int flashes = elementFlashes(m_panel->model());
  tap(kFill);
  EXPECT_TRUE(m_panel->waitFor([&](const PanelModel& m) { return elementFlashes(m) > flashes; }, 8000));
  tap(kStartStop);
  EXPECT_TRUE(led(kLedStartStop, false));
}

TEST_F(InstrumentEndToEnd, AKeyFrameSoundsAndReachesMidiOut) {
  // The instrument is quiet before the key.
  ASSERT_TRUE(waitUntil([&] { return hostboard::framesWritten(wav()) > 4410; }, 10000));
  const uint64_t before = hostboard::framesWritten(wav());
  EXPECT_EQ(hostboard::firstLoudFrame(wav(), before > 4410 ? before - 4410 : 0, 64), -1);
  const uint64_t at = hostboard::framesWritten(wav());
  m_keys->sendRaw({0x90, 0x3C, 0x64});
  int64_t loud = -1;
  EXPECT_TRUE(waitUntil([&] { return (loud = hostboard::firstLoudFrame(wav(), at, 64)) >= 0; }, 5000));
  // Right after it: within 50 ms of what had been written when the frame went out.
  EXPECT_LT(loud - int64_t(at), 2205);
  bool sent = false;
  EXPECT_TRUE(waitUntil(
      [&] {
        for (const NoteOn& n : noteOns(m_midi->poll())) sent = sent || n.key == 60;
        return sent;
      },
      5000));
  m_keys->sendRaw({0x80, 0x3C, 0x00});
}

// A chord held still while the style plays, then changed by one key: the display and the
// accompaniment follow the chord of the keys held (C to A minor and back), not the major chord
// of the key moved.
TEST_F(InstrumentEndToEnd, AHeldChordChangedByOneKeyIsTheChordOfTheKeysHeld) {
  auto chordShown = [&](const char* name) {
    return m_panel->screen().waitFor([&](const hostboard::ScreenView& v) { return v.field("Chord") == name; }, 5000);
  };
  for (int key : {48, 52, 55}) m_keys->keyOn(key, 100);  // C3 E3 G3 in the lower zone
  ASSERT_TRUE(chordShown("C"));
  tap(kStartStop);
  ASSERT_TRUE(led(kLedStartStop, true));
  usleep(2500000);
  m_keys->keyOff(55);
  m_keys->keyOn(57, 100);  // G3 to A3
  EXPECT_TRUE(chordShown("Am")) << m_panel->screen().view().text;
  // The pitched accompaniment (bass 9, the accompaniments 12-16; not the drums on 10 and 11)
  // from the next bar on: A minor's tones, never C sharp or G sharp.
  m_midi->poll();
  usleep(2500000);
  std::set<int> pitchClasses;
  for (const NoteOn& n : noteOns(m_midi->poll()))
    if (n.channel == 8 || n.channel >= 11) pitchClasses.insert(n.key % 12);
  EXPECT_EQ(pitchClasses.count(9), 1u);
  EXPECT_EQ(pitchClasses.count(1) + pitchClasses.count(8), 0u);
  m_keys->keyOff(57);
  m_keys->keyOn(55, 100);  // A3 back to G3
  EXPECT_TRUE(chordShown("C")) << m_panel->screen().view().text;
  tap(kStartStop);
  EXPECT_TRUE(led(kLedStartStop, false));
  for (int key : {48, 52, 55}) m_keys->keyOff(key);
}

// A board as delivered starts on set list A-1, whose mix is the style's own: with the lower,
// drum, percussion and bass parts muted, intro 2's pad, arpeggio and lead sound; the
// accompaniments' volumes on MIDI out are the style performance's, the drums play a kit.
TEST_F(InstrumentEndToEnd, AFreshBoardPlaysTheAccompanimentsAtTheStylesMix) {
  for (int id : {kLower, kDrum, kPercussion, kBass}) tap(id);
  for (int key : {48, 52, 55}) m_keys->keyOn(key, 100);
  tap(kIntro);
  usleep(200000);
  tap(kIntro);
  usleep(200000);
  const uint64_t at = hostboard::framesWritten(wav());
  tap(kStartStop);
  ASSERT_TRUE(led(kLedStartStop, true));
  ASSERT_TRUE(waitUntil([&] { return hostboard::framesWritten(wav()) > at + 2 * 44100; }, 10000));
  const std::vector<int32_t> samples = hostboard::readSamples(wav(), at);
  double sum = 0;
  for (size_t i = 0; i < 4 * 44100 && i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / double(std::min<size_t>(4 * 44100, samples.size()))) / 8388608.0;
  EXPECT_GT(rms, 0.002) << "only the accompaniments play: -54 dBFS or more";
  tap(kStartStop);
  EXPECT_TRUE(led(kLedStartStop, false));
  for (int key : {48, 52, 55}) m_keys->keyOff(key);
  const Controllers controllers(m_midi->poll());
  const presetfix::SStylePerformance style = presetfix::MakeDemoStylePerformanceFile().performances[0];
  for (int part = 3; part < 8; ++part)  // accompaniments 1-5 on MIDI channels 12-16
    EXPECT_EQ(controllers.value[8 + part][7], int(style.tracks[part].volume)) << "accompaniment " << part - 2;
  EXPECT_EQ(controllers.value[9][0], 120) << "the drums' bank: the kits";
}

TEST_F(InstrumentEndToEnd, RecAndStartStopTwiceRecordAListedUserSong) {
  const std::string list = presets() + "/recordedFiles.csv";
  const size_t before = lines(list).size();
  tap(kRec);
  ASSERT_TRUE(led(kLedRec, true));
  tap(kStartStop);
  ASSERT_TRUE(led(kLedStartStop, true));
  m_keys->keyOn(60, 100);
  usleep(400000);
  m_keys->keyOff(60);
  usleep(800000);
  tap(kStartStop);
  EXPECT_TRUE(led(kLedStartStop, false));
  EXPECT_TRUE(led(kLedRec, false));
  ASSERT_TRUE(waitUntil([&] { return lines(list).size() == before + 1; }, 10000)) << m_run->output();
  const std::string line = lines(list).back();
  const size_t colon = line.find(':');
  ASSERT_NE(colon, std::string::npos) << line;
  const std::string name = line.substr(0, colon), path = line.substr(colon + 1);
  EXPECT_EQ(path, "/home/root/tmp/rec/" + name);
  const std::string smf = fileBytes(m_board + path);
  expectStandardMidiFile(smf);
  // A general-purpose reader agrees, where the host has one (Debian's python3-mido).
  if (std::system("/usr/bin/python3 -c 'import mido' 2>/dev/null") == 0) {
    const std::string check = "/usr/bin/python3 -c \"import mido,sys; f=mido.MidiFile(sys.argv[1]); "
                              "sys.exit(0 if f.type == 0 and any(m.type == 'note_on' for m in f.tracks[0]) else 1)\" " +
                              m_board + path;
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
  }
  // The song page lists it: SONG opens the page on the first demo song, CATEGORY > jumps to
  // the first user song, the new one (the board had none).
  ASSERT_EQ(before, 0u);
  std::vector<uint8_t> nameLine(kLcdLineColumns, 0);
  api::lcd::renderText(name.c_str(), nameLine.data(), kLcdLineColumns, 1, 1);
  auto shows = [&](const PanelModel& m) { return std::equal(nameLine.begin(), nameLine.end(), m.upperLine); };
  tap(kSong);
  usleep(300000);
  tap(kCategoryUp);
  EXPECT_TRUE(m_panel->waitFor(shows, 5000)) << name;
}

}  // namespace
