#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench/Percentiles.h"
#include "app/midi/MidiOutputWriter.h"
#include "app/midi/RawMidi.h"

// External MIDI: the input sweep, the MIDI out writer and the delay from a byte written into
// a device's "in" to the hub's call, over the host's FIFO devices (and over memory, for the
// parsing alone).
namespace {

using app::midi::RawMidi;

// ROOT/dev/snd/hostmidi with devices 0-0 and 1-0; removed at exit.
class Folder {
 public:
  Folder() {
    char sz[] = "/tmp/m52600-midibenchXXXXXX";
    if (!mkdtemp(sz)) std::abort();
    m_sRoot = sz;
    m_sFolder = m_sRoot + "/hostmidi";
    mkdir(m_sFolder.c_str(), 0755);
    for (const char* psz : {"0-0", "1-0"}) {
      const std::string sDir = m_sFolder + "/" + psz;
      mkdir(sDir.c_str(), 0755);
      mkfifo((sDir + "/in").c_str(), 0644);
      mkfifo((sDir + "/out").c_str(), 0644);
    }
  }
  ~Folder() {
    const std::string s = "rm -rf '" + m_sRoot + "'";
    if (std::system(s.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", m_sRoot.c_str());
  }
  const std::string& folder() const { return m_sFolder; }
  int open(const char* pszDevice, const char* pszFile, int nFlags) const {
    return ::open((m_sFolder + "/" + pszDevice + "/" + pszFile).c_str(), nFlags | O_NONBLOCK);
  }

 private:
  std::string m_sRoot, m_sFolder;
};

class CountingSink final : public app::midi::MidiInputSink {
 public:
  void channelMessage(const uint8_t*, int) override { m_nMessages.fetch_add(1, std::memory_order_release); }
  void sysEx(const uint8_t*, int) override {}
  void timingClock() override {}
  std::atomic<int> m_nMessages{0};
};

// 16 bytes of an endless note stream in running status: a status, then key and velocity pairs.
struct NoteStream {
  uint8_t m_aby[16];
  unsigned m_u = 0;
  const uint8_t* next() {
    for (uint8_t& rby : m_aby) {
      rby = m_u == 0 ? 0x90 : ((m_u & 1) ? uint8_t(36 + (m_u >> 1) % 48) : uint8_t((m_u & 2) ? 100 : 0));
      if (++m_u == 1000001) m_u = 1;
    }
    return m_aby;
  }
};

// An input over memory: every read gives the next 16 bytes of the stream.
class MemoryInput final : public app::midi::RawMidiInput {
 public:
  int read(uint8_t* pby, int n) override {
    std::memcpy(pby, m_oStream.next(), size_t(n));
    return n;
  }

 private:
  NoteStream m_oStream;
};

class MemoryBackend final : public app::midi::RawMidiBackend {
 public:
  std::vector<app::midi::RawMidiDevice> enumerate() override {
    std::vector<app::midi::RawMidiDevice> v(2);
    for (int i = 0; i < 2; ++i) {
      v[size_t(i)].card = i;
      v[size_t(i)].input = true;
      v[size_t(i)].subdeviceCount = 1;
      v[size_t(i)].subdevices.push_back({0, "mem", "", true, false});
    }
    return v;
  }
  std::unique_ptr<app::midi::RawMidiInput> openInput(const std::string&) override {
    return std::make_unique<MemoryInput>();
  }
  std::unique_ptr<app::midi::RawMidiOutput> openOutput(const std::string&) override { return nullptr; }
};

// One sweep over two inputs that hold 16 bytes each: the framing alone.
void InputSweepTwoDevicesMemory(benchmark::State& roState) {
  RawMidi oMidi(std::make_unique<MemoryBackend>());
  oMidi.setListingStream(nullptr);
  oMidi.enumerateMidiDevices();
  oMidi.openMidiInputs();
  CountingSink oSink;
  for (auto _ : roState) oMidi.sweepInputs(oSink);
  roState.SetBytesProcessed(int64_t(roState.iterations()) * 32);
  roState.counters["messages_per_sweep"] = double(oSink.m_nMessages.load()) / double(roState.iterations());
}
BENCHMARK(InputSweepTwoDevicesMemory);

// The same through the FIFO devices: writing 16 bytes into each "in", then the sweep's two
// reads.
void InputSweepTwoDevicesFifo(benchmark::State& roState) {
  Folder oFolder;
  RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.setListingStream(nullptr);
  oMidi.enumerateMidiDevices();
  oMidi.openMidiInputs();
  const int anIn[2] = {oFolder.open("0-0", "in", O_WRONLY), oFolder.open("1-0", "in", O_WRONLY)};
  NoteStream aoStream[2];
  CountingSink oSink;
  for (auto _ : roState) {
    for (int i = 0; i < 2; ++i)
      if (write(anIn[i], aoStream[i].next(), 16) != 16) roState.SkipWithError("write");
    oMidi.sweepInputs(oSink);
  }
  for (int n : anIn) close(n);
  roState.SetBytesProcessed(int64_t(roState.iterations()) * 32);
}
BENCHMARK(InputSweepTwoDevicesFifo);

void NoPause() {}

// writeMidiOutput of a 3-byte message into the first device's "out", which a thread drains.
void WriteMidiOutput3BytesFifo(benchmark::State& roState) {
  Folder oFolder;
  RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.setListingStream(nullptr);
  oMidi.enumerateMidiDevices();
  oMidi.openMidiInputs();
  const int nOut = oFolder.open("0-0", "out", O_RDONLY);
  std::atomic<bool> bStop{false};
  std::thread oDrain([&] {
    uint8_t aby[4096];
    while (!bStop.load(std::memory_order_relaxed))
      if (read(nOut, aby, sizeof aby) <= 0) usleep(50);
  });
  const uint8_t kaby[3] = {0x90, 0x3C, 0x64};
  for (auto _ : roState) benchmark::DoNotOptimize(oMidi.writeMidiOutput(kaby, 3));
  bStop = true;
  oDrain.join();
  close(nOut);
  roState.counters["dropped"] = double(oMidi.writer().droppedMessages());
}
BENCHMARK(WriteMidiOutput3BytesFifo);

class NullOutput final : public app::midi::RawMidiOutput {
 public:
  int write(const uint8_t*, int n) override { return n; }
};

// The writer's own cost: the lock and the bookkeeping, over a device that takes everything.
void WriteMidiOutput3BytesMemory(benchmark::State& roState) {
  app::midi::MidiOutputWriter oWriter(&app::midi::MidiOutputWriter::monotonicNs, &NoPause);
  oWriter.add(std::make_unique<NullOutput>());
  const uint8_t kaby[3] = {0x90, 0x3C, 0x64};
  for (auto _ : roState) benchmark::DoNotOptimize(oWriter.write(kaby, 3));
}
BENCHMARK(WriteMidiOutput3BytesMemory);

// From a note written into "in" to the hub's call, through the running input thread and its
// 1 ms sweep.
void DelayFromInToHub(benchmark::State& roState) {
  Folder oFolder;
  RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.setListingStream(nullptr);
  oMidi.enumerateMidiDevices();
  oMidi.openMidiInputs();
  const int nIn = oFolder.open("0-0", "in", O_WRONLY);
  CountingSink oSink;
  std::atomic<bool> bStop{false};
  std::thread oInput([&] { oMidi.runInputLoop(oSink, &bStop); });
  benchstats::CPercentiles oTimes(1 << 16);
  const uint8_t kaby[3] = {0x90, 0x3C, 0x64};
  for (auto _ : roState) {
    const int nBefore = oSink.m_nMessages.load(std::memory_order_acquire);
    // A random phase against the sweep, as a player's notes have.
    usleep(useconds_t(rand() % 1000));
    double dSeconds = 0;
    oTimes.Time([&] {
      const auto t0 = std::chrono::steady_clock::now();
      if (write(nIn, kaby, 3) != 3) roState.SkipWithError("write");
      while (oSink.m_nMessages.load(std::memory_order_acquire) == nBefore) std::this_thread::yield();
      dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    roState.SetIterationTime(dSeconds);
  }
  oTimes.Report(roState);
  bStop = true;
  oInput.join();
  close(nIn);
}
BENCHMARK(DelayFromInToHub)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
