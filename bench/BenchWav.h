#pragma once
// A stereo 16-bit WAV at 44.1 kHz of two tones (440 Hz left, 660 Hz right), written into a
// folder of its own under /tmp, for the benchmarks that play or decode a WAV file.
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchwav {

inline std::string ToneFile(int seconds) {
  char pattern[] = "/tmp/m52600-bench-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  const std::string file = std::string(pattern) + "/tone.wav";
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!f) std::abort();
  const int frames = seconds * 44100;
  std::vector<int16_t> data;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) data.push_back(int16_t(8000 * std::sin(2 * M_PI * (440 + 220 * c) * i / 44100.0)));
  sf_writef_short(f, data.data(), frames);
  sf_close(f);
  return file;
}

}  // namespace benchwav
