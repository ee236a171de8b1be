#pragma once
// The audio thread: builds the engine, opens "plughw:0,0" and "plughw:1,0" for playback and
// "plughw:0,0" for capture (44.1 kHz, stereo, S24_LE, 64-frame periods) and runs one period
// pipeline per 64 frames: the captured input scaled by the audio-in level, the engine block
// with the player and the test signal, the energizer, the master volume; the first device
// gets the inverted plain mix, the second the energizer mix.
//
// Faults are counted and posted as events (AudioDiagnostics.h), never printed here. Without
// the first playback device the periods are paced on CLOCK_MONOTONIC.
//
// Threads: audioThreadMain is the audio thread. It owns the engine (tone generator, effects
// processor, metronome click), the PCM handles and every period buffer. Its set-up (the
// engine with its sound data, the hub's start values through engineBuilt, the devices) runs
// before it takes SCHED_FIFO; from then on a period never allocates, locks a mutex, prints or
// opens a file. No other thread calls into the engine: notes and SysEx go through the tone
// generator's input ring, effect changes through the effects processor's command ring, the
// master volume and levels are atomic words read once per period, and the player's blocks come
// ready-decoded through the feeder's ring. The other way, a program's effects are posted to the
// engine pump (PumpHandOff.h) and faults to the diagnostics ring, which the application's
// diagnostics drain prints. The flags and counters below may be read from any thread;
// runPeriodCallback and buildPipeline are for tests while no audio thread runs.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioDiagnostics.h"
#include "audio/AudioEngine.h"
#include "audio/StereoBlock.h"

namespace audio {

// What the pipeline takes of the neighbouring subsystems. Every entry but afterPeriod is
// required and called as it stands: the program gives them all (ProgramServices.cpp), tests and
// benchmarks theirs from tests/support (audioThreadStandIns), and start-up names one left out
// (reportMissingAudioThreadOptions).
struct SAudioThreadOptions {
  SAudioEngineOptions engine;
  bool specialBootMode = false;
  const char* playback[2] = {"plughw:0,0", "plughw:1,0"};
  const char* capture = "plughw:0,0";
  uint8_t (*audioInLevel)() = nullptr;         // settings byte 21 (128: unity)
  bool (*diagnosisOutputGainOn)() = nullptr;
  void (*fillPlayer)(StereoBlock block) = nullptr;    // the audio-file player's block
  void (*testSignal)(StereoBlock block) = nullptr;    // added to the rendered block
  // True while the test signal sets its byte-lane pattern over the block: both devices then
  // get the rendered words as they stand (no mix, gain or 24-bit saturation).
  bool (*testPatternActive)() = nullptr;
  void (*energizer)(StereoBlock in, StereoBlock out) = nullptr;
  // Sets the calling thread's policy and priority: 0 or an errno (setThreadScheduling).
  int (*setScheduling)(int policy, int priority) = nullptr;
  // Called on the audio thread once the engine and its tone generator exist (the MIDI hub's
  // start values).
  void (*engineBuilt)() = nullptr;
  // Optional: called on the audio thread after each period's writes, with its context. Tests
  // and benchmarks observe the thread there (its pace, the heap, the first sound written).
  void (*afterPeriod)(void* context) = nullptr;
  void* afterPeriodContext = nullptr;
};

// Prints "[Start] AudioThreadOptions.<entry> is not installed" for each required entry left
// null; their count.
int reportMissingAudioThreadOptions(const SAudioThreadOptions& rkOptions);

// The calling thread's policy and priority through pthread_setschedparam: 0 or an errno.
int setThreadScheduling(int policy, int priority);

class CAudioThread {
 public:
  explicit CAudioThread(const SAudioThreadOptions& options);
  ~CAudioThread();
  CAudioThread(const CAudioThread&) = delete;
  CAudioThread& operator=(const CAudioThread&) = delete;

  // The thread body: set-up, periods until stopped, then the stopped flag.
  void audioThreadMain();
  bool isAudioThreadReady() const { return m_ready.load(std::memory_order_acquire) != 0; }
  void stopAudioThread() { m_stop.store(1, std::memory_order_release); }
  bool isAudioThreadStopped() const { return m_stopped.load(std::memory_order_acquire) != 0; }

  CAudioEngine* engine() { return m_engine.get(); }
  // Any thread: which devices are open.
  bool hasPlayback(int i) const { return (m_open.load(std::memory_order_relaxed) >> (i & 1)) & 1; }
  bool hasCapture() const { return (m_open.load(std::memory_order_relaxed) >> 2) & 1; }
  uint32_t periods() const { return m_periods.load(std::memory_order_relaxed); }
  bool pacedOnClock() const { return m_pacedOnClock.load(std::memory_order_relaxed) != 0; }

  // One period's callback alone, without devices (tests and benchmarks): the capture words
  // as last read, and the two write buffers after it.
  void runPeriodCallback();
  int32_t* captureWords() { return m_captureWords; }
  void setFramesRead(int frames) { m_framesRead = frames; }
  const int32_t* writeWords(int i) const { return m_writeWords[i]; }
  // Builds what the set-up builds before the devices (the engine unless special boot mode).
  void buildPipeline();

 private:
  snd_pcm_t* openPcmDevice(const char* name, bool playback, EAudioStream stream);
  void prepareStreams();
  void setRealTimePriority();
  void waitForPeriod();
  void writePeriod(int i);
  void readCapture();
  void closeStream(snd_pcm_t*& pcm, EAudioStream stream, int error);
  void audioPeriodCallback();
  void diagnosisAudioPeriodCallback();
  void renderEngineAndPlayer(StereoBlock out);
  void renderInputThruAndTest(StereoBlock source, StereoBlock out);
  bool writeTestPattern();

  SAudioThreadOptions m_options;
  std::unique_ptr<CAudioEngine> m_engine;
  bool m_diagnosis = false;

  snd_pcm_t* m_playback[2] = {nullptr, nullptr};
  snd_pcm_t* m_capture = nullptr;
  int m_framesRead = 0;
  int32_t m_captureWords[2 * kPeriodFrames] = {};
  int32_t m_writeWords[2][2 * kPeriodFrames] = {};
  SStereoBuffer m_input, m_scaledInput, m_render, m_sum, m_energizer, m_output[2], m_player;

  int64_t m_deadlineNs = 0;
  std::atomic<uint8_t> m_ready{0}, m_stop{0}, m_stopped{0};
  std::atomic<uint8_t> m_pacedOnClock{0};
  std::atomic<uint8_t> m_open{0};  // bit 0, 1 playback devices, bit 2 capture
  void publishOpen();
  std::atomic<uint32_t> m_periods{0};
};

// The program's one audio thread: runAudioThread is the thread body (it builds the thread
// object with the options and runs it); the others may be called from any thread at any
// time, also before it has started (a stop request made then ends it before its loop).
void runAudioThread(const SAudioThreadOptions& options);
bool isAudioThreadReady();
void stopAudioThread();
bool isAudioThreadStopped();

}  // namespace audio
