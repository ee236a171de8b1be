// The host sound card's files as other programs read them: what a stream plays is a WAV file
// that python3's wave module reads with the right frames and levels, also while the stream
// still runs (as a killed run leaves it); a full file becomes the previous part and a new one
// begins; and a WAV file of python's own is what a capture stream records.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "alsa-sink/SinkWave.h"
#include "audio/AudioSinkKit.h"

namespace {

using sinkkit::CSinkBoard;

constexpr double kPi = 3.14159265358979323846;

// What python3 reports of a file: channels rate width frames rmsL rmsR.
struct SPeerView {
  int channels = 0, rate = 0, width = 0;
  long frames = -1;
  double rmsLeft = 0, rmsRight = 0;
};

std::string Python(const std::string& arguments) {
  const std::string command = "python3 '" M52600_SOURCE_DIR "/tests/audio/wave-file.py' " + arguments + " 2>&1";
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

SPeerView PeerRead(const std::string& path) {
  SPeerView v;
  std::istringstream(Python("read '" + path + "'")) >> v.channels >> v.rate >> v.width >> v.frames >> v.rmsLeft >> v.rmsRight;
  return v;
}

snd_pcm_t* Open(snd_pcm_stream_t stream) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "plughw:0,0", stream, 0) < 0) return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S24_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 44100, 0, 100000) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

// A 1 kHz sine at half scale on the left and an eighth on the right (RMS -9.03 and -21.07
// dBFS), frames [first, first + count), as the program's S24 words.
std::vector<int32_t> Sine(size_t first, size_t count) {
  std::vector<int32_t> words(2 * count);
  for (size_t i = 0; i < count; ++i) {
    const double s = std::sin(2 * kPi * 1000.0 * double(first + i) / 44100.0);
    words[2 * i] = int32_t(std::lround(0.5 * 8388607 * s));
    words[2 * i + 1] = int32_t(std::lround(0.125 * 8388607 * s));
  }
  return words;
}

void Play(snd_pcm_t* pcm, const std::vector<int32_t>& words) {
  for (size_t done = 0; done < words.size() / 2;) {
    const snd_pcm_sframes_t n = snd_pcm_writei(pcm, words.data() + 2 * done, words.size() / 2 - done);
    ASSERT_GT(n, 0) << snd_strerror(int(n));
    done += size_t(n);
  }
}

TEST(AudioSinkWave, APlayedStreamReadsInPythonWhileItRunsAndAfter) {
  CSinkBoard board("  unpaced true");
  const std::string file = board.root() + "/var/audio/pcm-0-0.wav";
  snd_pcm_t* pcm = Open(SND_PCM_STREAM_PLAYBACK);
  ASSERT_NE(pcm, nullptr);
  Play(pcm, Sine(0, 44100));
  // Still open: the file as a killed run would leave it.
  const SPeerView running = PeerRead(file);
  EXPECT_EQ(2, running.channels);
  EXPECT_EQ(44100, running.rate);
  EXPECT_EQ(4, running.width);
  EXPECT_EQ(44100, running.frames);
  EXPECT_NEAR(-9.03, running.rmsLeft, 0.05);
  EXPECT_NEAR(-21.07, running.rmsRight, 0.05);
  // The whole word comes back, its top byte too (the diagnosis's byte lanes).
  const std::vector<int32_t> lanes = {0x55000000, 0x00550000, int32_t(0xFF800000u), 0x007FFFFF};
  Play(pcm, lanes);
  snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  const std::vector<int32_t> played = board.played(0);
  ASSERT_EQ(played.size(), 2u * 44102);
  EXPECT_EQ(lanes, std::vector<int32_t>(played.end() - 4, played.end()));
  EXPECT_EQ(Sine(0, 44100), std::vector<int32_t>(played.begin(), played.end() - 4));
  EXPECT_EQ(44102, PeerRead(file).frames);
  EXPECT_EQ(44102u, sinkwave::framesIn(file));
}

// The first frame of a period record's first entry; -1 without one.
int64_t FirstRecordedFrame(const std::string& timesFile) {
  uint64_t frame = 0;
  std::FILE* f = std::fopen(timesFile.c_str(), "rb");
  const bool read = f && std::fread(&frame, sizeof frame, 1, f) == 1;
  if (f) std::fclose(f);
  return read ? int64_t(frame) : -1;
}

TEST(AudioSinkWave, AFullFileBecomesThePreviousPartAndANewOneBegins) {
  CSinkBoard board("  unpaced true\n  max_seconds 1");
  snd_pcm_t* pcm = Open(SND_PCM_STREAM_PLAYBACK);
  ASSERT_NE(pcm, nullptr);
  const size_t frames = 44100 * 5 / 2;
  Play(pcm, Sine(0, frames));
  snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  const std::string folder = board.root() + "/var/audio/";
  // Two parts were full: the first was dropped, the second is the previous part (a second and
  // what the transfer that filled it brought), the rest is in the current file.
  const SPeerView previous = PeerRead(folder + "pcm-0-0.1.wav"), current = PeerRead(folder + "pcm-0-0.wav");
  EXPECT_GE(previous.frames, 44100);
  EXPECT_GT(current.frames, 0);
  EXPECT_LE(previous.frames + current.frames, long(frames) - 44100);
  EXPECT_NEAR(-9.03, previous.rmsLeft, 0.1);
  EXPECT_NEAR(-21.07, current.rmsRight, 0.2);
  // Together they are the end of the stream, and each part's period record counts from its start.
  std::vector<uint32_t> words = sinkwave::readWords(folder + "pcm-0-0.1.wav");
  const std::vector<uint32_t> last = sinkwave::readWords(folder + "pcm-0-0.wav");
  words.insert(words.end(), last.begin(), last.end());
  std::vector<int32_t> tail(words.size());
  for (size_t i = 0; i < words.size(); ++i) tail[i] = int32_t(sinkwave::programWord(words[i]));
  EXPECT_EQ(Sine(frames - tail.size() / 2, tail.size() / 2), tail);
  EXPECT_EQ(0, FirstRecordedFrame(folder + "pcm-0-0.1.times"));
  EXPECT_EQ(0, FirstRecordedFrame(folder + "pcm-0-0.times"));
}

// Python writes 16- and 24-bit files, this sink's own writer 32-bit ones; each is recorded as
// the program's S24 words, then silence.
TEST(AudioSinkWave, CaptureRecordsAWaveFileThenSilence) {
  CSinkBoard board("  unpaced true");
  const std::string file = board.root() + "/var/audio/capture-0-0.wav";
  const size_t frames = 3000;
  // The frames wave-file.py writes, on the 24-bit scale, and the silence after them.
  auto expected = [&](int width) {
    std::vector<int32_t> words(2 * (frames + 1000));
    for (size_t i = 0; i < frames; ++i) {
      const int32_t left = int32_t((i * 1021) % 65536) - 32768;
      words[2 * i] = left * 256;
      words[2 * i + 1] = width == 2 ? (-left - 1) * 256 : -left * 256 - 1;
    }
    return words;
  };
  for (int width : {2, 3, 4}) {
    SCOPED_TRACE(width);
    if (width == 4) {
      const std::vector<int32_t> own = expected(3);
      board.writeCapture(std::vector<int32_t>(own.begin(), own.begin() + 2 * frames));
    } else {
      ASSERT_EQ("", Python("write '" + file + "' " + std::to_string(width) + " " + std::to_string(frames)));
    }
    snd_pcm_t* pcm = Open(SND_PCM_STREAM_CAPTURE);
    ASSERT_NE(pcm, nullptr);
    std::vector<int32_t> words(2 * (frames + 1000));
    for (size_t done = 0; done < frames + 1000;) {
      const snd_pcm_sframes_t n = snd_pcm_readi(pcm, words.data() + 2 * done, frames + 1000 - done);
      ASSERT_GT(n, 0) << snd_strerror(int(n));
      done += size_t(n);
    }
    snd_pcm_close(pcm);
    for (int32_t& w : words) w = int32_t(uint32_t(w) << 8) >> 8;  // the low 24 bits count
    EXPECT_EQ(expected(width == 4 ? 3 : width), words);
  }
  // Not a WAV file: silence.
  board.writeFile("/var/audio/capture-0-0.wav", "RIFF....", 8);
  snd_pcm_t* pcm = Open(SND_PCM_STREAM_CAPTURE);
  ASSERT_NE(pcm, nullptr);
  std::vector<int32_t> words(2 * 512, 1);
  EXPECT_EQ(512, snd_pcm_readi(pcm, words.data(), 512));
  snd_pcm_close(pcm);
  EXPECT_EQ(std::vector<int32_t>(2 * 512, 0), words);
}

}  // namespace
