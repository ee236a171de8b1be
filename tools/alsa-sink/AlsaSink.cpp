// The host board's sound card: an ALSA PCM plugin (ioplug) that plays into a file and records
// from one, paced like a device on CLOCK_MONOTONIC. S24_LE, two channels, 44100 Hz,
// interleaved (read/write and mmap). A playback stream writes the program's frames to
// ROOT/var/audio/pcm-CARD-DEV.wav (SinkWave.h: a WAV file whose header stays right while it
// grows; started afresh at open) and, beside it, pcm-CARD-DEV.times: for each transfer its
// first frame in that file (uint64) and the CLOCK_MONOTONIC nanoseconds (int64) when the
// program handed it over, in host byte order, so a test can tell when a sound was written.
// Once a file holds max_seconds of audio it becomes pcm-CARD-DEV.1.wav (and .1.times), in
// place of an older one, and a new file begins: at most twice that much audio is kept per
// output. A capture stream reads ROOT/var/audio/capture-CARD-DEV.wav (PCM, two channels,
// 44100 Hz, 16, 24 or 32 bits; 32 bits as this sink writes them) and gives silence past its end.
//
// Configuration (tools/make-board writes it; the host run points ALSA_CONFIG_PATH at it):
//   pcm.plughw { @args [CARD DEV] ... type m52600sink card $CARD device $DEV root "DIR" }
//   max_seconds N (the audio a playback file holds before the next begins; 600 when not
//   given, 0 for no limit but the format's 4 GiB)
// Test knobs, all optional (epipe_at and vanish_at act on playback streams): cards "0 1" (the cards that exist; others fail to open with
// -ENODEV), unpaced true (no clock: every frame is taken at once), epipe_at N (the Nth
// transfer fails once with -EPIPE), vanish_at N (from the Nth transfer on the device is gone:
// -ENODEV and the disconnected state), knob_card "N" (the knobs apply to that card alone).
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "alsa-sink/SinkWave.h"

namespace {

using sinkwave::kFrameBytes;
using sinkwave::kRate;
constexpr long kDefaultMaxSeconds = 600;
constexpr size_t kChunkFrames = 512;  // converted on the stack, a chunk at a time

struct SSink {
  snd_pcm_ioplug_t io;
  std::string path;  // playback: the WAV file; its period record beside it
  int file = -1;
  int times = -1;  // playback: the period record
  uint64_t maxFrames = 0;  // playback: a file's frames before the next begins
  // capture: the file's sample width in bytes and the data bytes left to read
  uint32_t captureBytes = 0;
  uint64_t captureLeft = 0;
  int timer = -1;
  bool paced = true;
  long epipeAt = 0, vanishAt = 0;
  long transfers = 0;
  bool vanished = false;
  bool running = false;
  int64_t startNs = 0;
  uint64_t base = 0;       // clock frames before the stream (re)started consuming
  uint64_t moved = 0;      // frames the program wrote (playback) or read (capture)
  uint64_t hw = 0;         // frames the device consumed or produced
  uint64_t reported = 0;   // the position last given to ALSA
  uint64_t written = 0;    // playback: frames in the file (a prepare does not reset it)
};

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string TimesPath(const std::string& wav) { return wav.substr(0, wav.size() - 4) + ".times"; }
std::string PreviousPath(const std::string& wav) { return wav.substr(0, wav.size() - 4) + ".1.wav"; }

bool WriteAll(int fd, const void* data, size_t bytes) {
  for (size_t done = 0; done < bytes;) {
    const ssize_t n = write(fd, static_cast<const char*>(data) + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The header's two sizes for the frames written so far.
bool WriteSizes(const SSink* s) {
  uint8_t size[4];
  const uint32_t data = uint32_t(s->written * kFrameBytes);
  sinkwave::putLe(size, 36 + data, 4);
  if (pwrite(s->file, size, 4, sinkwave::kRiffSizeAt) != 4) return false;
  sinkwave::putLe(size, data, 4);
  return pwrite(s->file, size, 4, sinkwave::kDataSizeAt) == 4;
}

// A new, empty playback file and period record; -errno when the file cannot be made.
int OpenPlaybackFiles(SSink* s) {
  s->file = ::open(s->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (s->file < 0) return -errno;
  const auto head = sinkwave::header(0);
  if (!WriteAll(s->file, head.data(), head.size())) return -EIO;
  s->written = 0;
  s->times = ::open(TimesPath(s->path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return 0;
}

void CloseFiles(SSink* s) {
  if (s->file >= 0) close(s->file);
  if (s->times >= 0) close(s->times);
  s->file = s->times = -1;
}

// The full file and its record become the previous part, and a new file begins.
int StartNextFile(SSink* s) {
  CloseFiles(s);
  rename(s->path.c_str(), PreviousPath(s->path).c_str());
  rename(TimesPath(s->path).c_str(), TimesPath(PreviousPath(s->path)).c_str());
  return OpenPlaybackFiles(s);
}

bool WritePlayback(SSink* s, const char* data, size_t frames) {
  if (s->maxFrames > 0 && s->written >= s->maxFrames && StartNextFile(s) < 0) return false;
  if (s->times >= 0) {
    const int64_t record[2] = {int64_t(s->written), NowNs()};
    if (write(s->times, record, sizeof record) != ssize_t(sizeof record)) {
      close(s->times);  // a full disk ends the record, not the stream
      s->times = -1;
    }
  }
  uint8_t chunk[kChunkFrames * kFrameBytes];
  for (size_t done = 0; done < frames;) {
    const size_t n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
    for (size_t i = 0; i < n * 2; ++i) {
      uint32_t word;
      std::memcpy(&word, data + (done * 2 + i) * 4, 4);
      sinkwave::putLe(&chunk[4 * i], sinkwave::fileWord(word), 4);
    }
    if (!WriteAll(s->file, chunk, n * kFrameBytes)) return false;
    done += n;
  }
  s->written += frames;
  return WriteSizes(s);
}

// Up to frames of the capture file as program words (S24 in 32 bits); fewer at its end.
size_t ReadCapture(SSink* s, char* data, size_t frames) {
  const size_t frameBytes = 2 * s->captureBytes;
  uint8_t chunk[kChunkFrames * kFrameBytes];
  size_t got = 0;
  while (s->file >= 0 && got < frames && s->captureLeft >= frameBytes) {
    size_t n = frames - got < kChunkFrames ? frames - got : kChunkFrames;
    if (n > s->captureLeft / frameBytes) n = size_t(s->captureLeft / frameBytes);
    size_t have = 0;
    while (have < n * frameBytes) {
      const ssize_t r = read(s->file, chunk + have, n * frameBytes - have);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      have += size_t(r);
    }
    const size_t whole = have / frameBytes;
    for (size_t i = 0; i < whole * 2; ++i) {
      const uint32_t v = sinkwave::getLe(chunk + i * s->captureBytes, int(s->captureBytes));
      const uint32_t word = s->captureBytes == 4 ? sinkwave::programWord(v) : uint32_t(int32_t(v << (32 - 8 * s->captureBytes)) >> 8);
      std::memcpy(data + (got * 2 + i) * 4, &word, 4);
    }
    got += whole;
    s->captureLeft = whole < n ? 0 : s->captureLeft - have;
  }
  return got;
}

// Opens the capture file at its data; a missing file is silence, a file of another format too
// (with a line saying so).
void OpenCapture(SSink* s, const std::string& path) {
  s->file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (s->file < 0) return;
  uint8_t head[4096];
  const ssize_t n = pread(s->file, head, sizeof head, 0);
  const sinkwave::SFormat f = sinkwave::parse(head, n > 0 ? size_t(n) : 0);
  if (!f.ok || f.channels != 2 || f.rate != kRate || lseek(s->file, off_t(f.dataOffset), SEEK_SET) < 0) {
    SNDERR("m52600sink: %s is no 2-channel 44100 Hz PCM WAV file: capturing silence", path.c_str());
    close(s->file);
    s->file = -1;
    return;
  }
  s->captureBytes = f.bits / 8;
  s->captureLeft = f.dataBytes;
}

SSink* Of(snd_pcm_ioplug_t* io) { return static_cast<SSink*>(io->private_data); }
bool Playback(const SSink* s) { return s->io.stream == SND_PCM_STREAM_PLAYBACK; }

// The device position by the clock: a playback device never runs past what it was given (it
// waits for more), a capture device never holds more than its buffer (older frames are lost).
void Advance(SSink* s) {
  if (!s->running) return;
  const uint64_t buffer = s->io.buffer_size;
  if (!s->paced) {
    s->hw = Playback(s) ? s->moved : s->moved + buffer;
    return;
  }
  const uint64_t clock = uint64_t(NowNs() - s->startNs) * kRate / 1000000000u;
  uint64_t hw = clock - s->base;
  if (Playback(s) && hw > s->moved) {
    s->base += hw - s->moved;
    hw = s->moved;
  } else if (!Playback(s) && hw > s->moved + buffer) {
    s->base += hw - (s->moved + buffer);
    hw = s->moved + buffer;
  }
  s->hw = hw;
}

void ArmTimer(SSink* s, bool on) {
  if (s->timer < 0) return;
  itimerspec spec{};
  if (on) {
    const long ns = long(uint64_t(s->io.period_size) * 1000000000u / kRate / 2);
    spec.it_interval.tv_nsec = ns > 0 ? ns : 1000000;
    spec.it_value = spec.it_interval;
  }
  timerfd_settime(s->timer, 0, &spec, nullptr);
}

int SinkStart(snd_pcm_ioplug_t* io) {
  SSink* s = Of(io);
  s->startNs = NowNs();
  s->base = 0;
  s->hw = s->reported = 0;
  s->running = true;
  ArmTimer(s, true);
  return 0;
}

int SinkStop(snd_pcm_ioplug_t* io) {
  SSink* s = Of(io);
  s->running = false;
  ArmTimer(s, false);
  return 0;
}

int SinkPrepare(snd_pcm_ioplug_t* io) {
  SSink* s = Of(io);
  if (s->vanished) return -ENODEV;
  s->running = false;
  s->moved = s->hw = s->base = s->reported = 0;
  ArmTimer(s, false);
  return 0;
}

snd_pcm_sframes_t SinkPointer(snd_pcm_ioplug_t* io) {
  SSink* s = Of(io);
  if (s->vanished) return -ENODEV;
  Advance(s);
  // ALSA sees the position modulo the buffer: a step of a whole buffer would look like none,
  // so the position it is given moves by less, catching up over the next calls.
  const uint64_t maxStep = io->buffer_size - io->period_size;
  s->reported += s->hw - s->reported < maxStep ? s->hw - s->reported : maxStep;
  return snd_pcm_sframes_t(s->reported % io->buffer_size);
}

char* FrameAddress(const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset) {
  return static_cast<char*>(areas[0].addr) + (areas[0].first + areas[0].step * offset) / 8;
}

snd_pcm_sframes_t SinkTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                               snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
  SSink* s = Of(io);
  ++s->transfers;
  if (s->vanished || (s->vanishAt > 0 && s->transfers >= s->vanishAt)) {
    s->vanished = true;
    snd_pcm_ioplug_set_state(io, SND_PCM_STATE_DISCONNECTED);
    return -ENODEV;
  }
  if (s->transfers == s->epipeAt) return -EPIPE;
  char* data = FrameAddress(areas, offset);
  if (Playback(s)) {
    if (!WritePlayback(s, data, size)) return -EIO;
  } else {
    const size_t got = ReadCapture(s, data, size);
    std::memset(data + got * kFrameBytes, 0, (size - got) * kFrameBytes);
  }
  s->moved += size;
  return snd_pcm_sframes_t(size);
}

int SinkPollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int, unsigned short* revents) {
  SSink* s = Of(io);
  uint64_t expirations;
  if (pfd[0].revents & POLLIN) (void)!read(s->timer, &expirations, sizeof expirations);
  if (s->vanished) {
    *revents = POLLERR;
    return 0;
  }
  Advance(s);
  const uint64_t buffer = io->buffer_size;
  const uint64_t avail = Playback(s) ? buffer - (s->moved - s->hw) : s->hw - s->moved;
  *revents = avail >= io->period_size ? (Playback(s) ? POLLOUT : POLLIN) : 0;
  return 0;
}

int SinkClose(snd_pcm_ioplug_t* io) {
  SSink* s = Of(io);
  CloseFiles(s);
  if (s->timer >= 0) close(s->timer);
  delete s;
  return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
  snd_pcm_ioplug_callback_t c{};
  c.start = SinkStart;
  c.stop = SinkStop;
  c.pointer = SinkPointer;
  c.transfer = SinkTransfer;
  c.close = SinkClose;
  c.prepare = SinkPrepare;
  c.poll_revents = SinkPollRevents;
  return c;
}();

int SetConstraints(snd_pcm_ioplug_t* io) {
  static const unsigned kAccess[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
  static const unsigned kFormat[] = {SND_PCM_FORMAT_S24_LE};
  int err;
  if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, kAccess)) < 0 ||
      (err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, kFormat)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, kRate, kRate)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16 * kFrameBytes,
                                             4096 * kFrameBytes)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0)
    return err;
  return 0;
}

bool CardListed(const std::string& cards, const std::string& card) {
  size_t i = 0;
  while (i < cards.size()) {
    while (i < cards.size() && cards[i] == ' ') ++i;
    size_t j = i;
    while (j < cards.size() && cards[j] != ' ') ++j;
    if (j > i && cards.compare(i, j - i, card) == 0) return true;
    i = j;
  }
  return false;
}

}  // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(m52600sink) {
  (void)root;
  std::string card = "0", boardRoot, cards;
  long device = 0;
  bool unpaced = false, cardsGiven = false;
  long epipeAt = 0, vanishAt = 0, maxSeconds = kDefaultMaxSeconds;
  std::string knobCard;
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
    const char* text = nullptr;
    long number = 0;
    if (!strcmp(id, "card")) {
      if (snd_config_get_string(n, &text) >= 0) card = text;
      else if (snd_config_get_integer(n, &number) >= 0) card = std::to_string(number);
    } else if (!strcmp(id, "device")) {
      if (snd_config_get_integer(n, &device) < 0) return -EINVAL;
    } else if (!strcmp(id, "root")) {
      if (snd_config_get_string(n, &text) < 0) return -EINVAL;
      boardRoot = text;
    } else if (!strcmp(id, "cards")) {
      if (snd_config_get_string(n, &text) < 0) return -EINVAL;
      cards = text;
      cardsGiven = true;
    } else if (!strcmp(id, "knob_card")) {
      if (snd_config_get_string(n, &text) < 0) return -EINVAL;
      knobCard = text;
    } else if (!strcmp(id, "unpaced")) {
      const int b = snd_config_get_bool(n);
      if (b < 0) return -EINVAL;
      unpaced = b != 0;
    } else if (!strcmp(id, "epipe_at")) {
      if (snd_config_get_integer(n, &epipeAt) < 0) return -EINVAL;
    } else if (!strcmp(id, "vanish_at")) {
      if (snd_config_get_integer(n, &vanishAt) < 0) return -EINVAL;
    } else if (!strcmp(id, "max_seconds")) {
      if (snd_config_get_integer(n, &maxSeconds) < 0 || maxSeconds < 0) return -EINVAL;
    } else {
      SNDERR("m52600sink: unknown field %s", id);
      return -EINVAL;
    }
  }
  if (boardRoot.empty()) {
    SNDERR("m52600sink: no root");
    return -EINVAL;
  }
  if (cardsGiven && !CardListed(cards, card)) return -ENODEV;
  if ((!knobCard.empty() && knobCard != card) || stream != SND_PCM_STREAM_PLAYBACK) epipeAt = vanishAt = 0;

  const std::string folder = boardRoot + "/var";
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/audio").c_str(), 0755);
  const bool playback = stream == SND_PCM_STREAM_PLAYBACK;
  const std::string path = folder + "/audio/" + (playback ? "pcm-" : "capture-") + card + "-" +
                           std::to_string(device) + ".wav";

  SSink* s = new SSink();
  s->paced = !unpaced;
  s->epipeAt = epipeAt;
  s->vanishAt = vanishAt;
  const uint64_t formatFrames = sinkwave::kMaxDataBytes / kFrameBytes;
  s->maxFrames = maxSeconds == 0 || uint64_t(maxSeconds) * kRate > formatFrames ? formatFrames : uint64_t(maxSeconds) * kRate;
  if (playback) {
    s->path = path;
    const int err = OpenPlaybackFiles(s);
    if (err < 0) {
      SNDERR("m52600sink: cannot write %s", path.c_str());
      CloseFiles(s);
      delete s;
      return err;
    }
  } else {
    OpenCapture(s, path);
  }
  s->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (s->timer < 0) {
    const int err = -errno;
    CloseFiles(s);
    delete s;
    return err;
  }
  s->io.version = SND_PCM_IOPLUG_VERSION;
  s->io.name = "m52600 host sink";
  s->io.callback = &kCallbacks;
  s->io.private_data = s;
  s->io.poll_fd = s->timer;
  s->io.poll_events = POLLIN;
  s->io.mmap_rw = 0;
  int err = snd_pcm_ioplug_create(&s->io, name, stream, mode);
  if (err < 0) {
    CloseFiles(s);
    close(s->timer);
    delete s;
    return err;
  }
  if ((err = SetConstraints(&s->io)) < 0) {
    snd_pcm_ioplug_delete(&s->io);
    return err;
  }
  *pcmp = s->io.pcm;
  return 0;
}

extern "C" {
SND_PCM_PLUGIN_SYMBOL(m52600sink);
}
