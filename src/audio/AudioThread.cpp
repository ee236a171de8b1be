/*
 * Runs the audio loop: wait for a period, render it, write it to up to two playback devices, then
 * read the capture that the next period will use. Playback 0 sets the pace; without it the loop
 * sleeps on the monotonic clock, so rendering goes on with no device at all. Stream failures are
 * posted as events and a vanished device is closed, but the loop ends only on a stop request. The
 * free functions at the end publish one thread object, through which other threads poll and stop
 * it.
 */
#include "audio/AudioThread.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "Utility/EntryTable.h"
#include "Utility/RealTimeThread.h"
#include "audio/AudioApi.h"
#include "audio/AudioDiagnostics.h"
#include "audio/FlushDenormals.h"

namespace audio {
namespace {

constexpr unsigned kRate = 44100;
constexpr unsigned kChannels = 2;
constexpr unsigned kPeriods = 4;
constexpr int kWaitMs = 1000;
// 64 frames at 44100 Hz last 1451247 ns, about 1.45 ms. The widening comes before the
// multiplication, which would overflow 32 bits.
constexpr int64_t kPeriodNs = int64_t(kPeriodFrames) * 1000000000 / kRate;
constexpr int kMaxWriteAttempts = 8;
constexpr int64_t kCatchUpPeriods = 8;
constexpr useconds_t kAfterPeriodUs = 100;

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepUntilNs(int64_t ns) {
  timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
  // The deadline is absolute, so a sleep broken by a signal resumes without getting longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// The period (of up to 64 frames) not yet written may still go out within this period.
int RemainingMs(int64_t deadlineNs) {
  const int64_t left = deadlineNs - NowNs();
  // Rounds up, so 0.4 ms left gives 1 and 0 means only that the deadline has passed.
  return left <= 0 ? 0 : int(left / 1000000) + 1;
}

}  // namespace

// Lists the callbacks that are called without a null check. afterPeriod is absent because the loop
// tests it first.
int reportMissingAudioThreadOptions(const SAudioThreadOptions& rkOptions) {
  using Options = SAudioThreadOptions;
  static const SEntryName kNames[] = {
      ENTRY_NAME(Options, audioInLevel), ENTRY_NAME(Options, diagnosisOutputGainOn),
      ENTRY_NAME(Options, fillPlayer),   ENTRY_NAME(Options, testSignal),
      ENTRY_NAME(Options, testPatternActive), ENTRY_NAME(Options, energizer),
      ENTRY_NAME(Options, setScheduling), ENTRY_NAME(Options, engineBuilt)};
  return reportMissingEntries("AudioThreadOptions", &rkOptions, kNames, sizeof kNames / sizeof kNames[0]);
}

// Acts on the calling thread and returns 0 or a positive error number, as pthread functions do,
// not -1 with errno.
int setThreadScheduling(int policy, int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &param);
}

CAudioThread::CAudioThread(const SAudioThreadOptions& options) : m_options(options) {}

CAudioThread::~CAudioThread() {
  for (snd_pcm_t*& pcm : m_playback)
    if (pcm) snd_pcm_close(pcm), pcm = nullptr;
  if (m_capture) snd_pcm_close(m_capture), m_capture = nullptr;
}

void CAudioThread::buildPipeline() {
  m_diagnosis = m_options.specialBootMode;
  if (!m_diagnosis && !m_engine) {
    m_engine = std::make_unique<CAudioEngine>(m_options.engine);
    // Called once, after m_engine is set; special boot mode builds no engine and never gets here.
    m_options.engineBuilt();
  }
}

snd_pcm_t* CAudioThread::openPcmDevice(const char* name, bool playback, EAudioStream stream) {
  snd_pcm_t* pcm = nullptr;
  // In non-blocking mode a full buffer answers -EAGAIN, which lets writePeriod limit its wait by
  // the deadline.
  int err = snd_pcm_open(&pcm, name, playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                         SND_PCM_NONBLOCK);
  if (err < 0) {
    postAudioEvent(AudioEvent_OpenFailed, stream, err);
    return nullptr;
  }
  snd_pcm_hw_params_t* hw;
  snd_pcm_sw_params_t* sw;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_sw_params_alloca(&sw);
  unsigned rate = kRate, periods = kPeriods;
  snd_pcm_uframes_t period = kPeriodFrames, buffer = 0, boundary = 0;
  // The chain stops at the first failure with its code in err. The order matters: the buffer size
  // uses the number of periods just granted, 4 * 64 = 256 frames if all four are. A start
  // threshold of 1 starts playback with the first frame written. A stop threshold at the boundary
  // keeps the stream running through an underrun, and the silence settings make it play silence
  // there instead of old samples.
  if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
      (err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
      (err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S24_LE)) < 0 ||
      (err = snd_pcm_hw_params_set_channels(pcm, hw, kChannels)) < 0 ||
      (err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0 ||
      (err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr)) < 0 ||
      (err = snd_pcm_hw_params_set_periods_near(pcm, hw, &periods, nullptr)) < 0 ||
      ((buffer = periods * kPeriodFrames), (err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer))) < 0 ||
      (err = snd_pcm_hw_params(pcm, hw)) < 0 || (err = snd_pcm_sw_params_current(pcm, sw)) < 0 ||
      (err = snd_pcm_sw_params_get_boundary(sw, &boundary)) < 0 ||
      (err = snd_pcm_sw_params_set_start_threshold(pcm, sw, 1)) < 0 ||
      (err = snd_pcm_sw_params_set_stop_threshold(pcm, sw, boundary)) < 0 ||
      (err = snd_pcm_sw_params_set_silence_threshold(pcm, sw, 0)) < 0 ||
      (err = snd_pcm_sw_params_set_silence_size(pcm, sw, boundary)) < 0 ||
      (err = snd_pcm_sw_params(pcm, sw)) < 0) {
    postAudioEvent(AudioEvent_ConfigFailed, stream, err);
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

void CAudioThread::prepareStreams() {
  int err;
  // A device that cannot link (-ENOSYS) starts with its first write or read instead.
  if (m_playback[0]) {
    if (m_capture && (err = snd_pcm_link(m_capture, m_playback[0])) < 0 && err != -ENOSYS)
      postAudioEvent(AudioEvent_LinkFailed, Stream_Capture0, err);
    if (m_playback[1] && (err = snd_pcm_link(m_playback[1], m_playback[0])) < 0 && err != -ENOSYS)
      postAudioEvent(AudioEvent_LinkFailed, Stream_Playback1, err);
  }
  // Preparing one stream of a linked group prepares the others too, so the state is checked before
  // each call.
  for (int i = 0; i < 2; ++i)
    if (m_playback[i] && snd_pcm_state(m_playback[i]) != SND_PCM_STATE_PREPARED &&
        (err = snd_pcm_prepare(m_playback[i])) < 0)
      closeStream(m_playback[i], EAudioStream(Stream_Playback0 + i), err);
  if (m_capture) {
    // Discards whatever was captured before the loop starts.
    snd_pcm_drop(m_capture);
    if (snd_pcm_state(m_capture) != SND_PCM_STATE_PREPARED && (err = snd_pcm_prepare(m_capture)) < 0)
      closeStream(m_capture, Stream_Capture0, err);
  }
}

void CAudioThread::setRealTimePriority() {
  const int err = m_options.setScheduling(SCHED_FIFO, sched_get_priority_min(SCHED_FIFO));
  // Refusal is not fatal. The code is negated because the drain formats it with snd_strerror,
  // which takes negative codes.
  if (err != 0) postAudioEvent(AudioEvent_NoRealTime, Stream_None, -err);
}

void CAudioThread::publishOpen() {
  // One bit per open stream: both playbacks without capture give 3.
  m_open.store(uint8_t((m_playback[0] ? 1 : 0) | (m_playback[1] ? 2 : 0) | (m_capture ? 4 : 0)),
               std::memory_order_relaxed);
}

void CAudioThread::closeStream(snd_pcm_t*& pcm, EAudioStream stream, int error) {
  postAudioEvent(AudioEvent_Vanished, stream, error);
  snd_pcm_close(pcm);
  // pcm refers to the member itself, so clearing it makes the loop skip this stream from now on.
  pcm = nullptr;
  publishOpen();
  // Only playback 0 paces the loop, so losing it moves the pacing to the clock, with a first
  // deadline one period ahead.
  if (stream == Stream_Playback0) {
    m_pacedOnClock.store(1, std::memory_order_relaxed);
    m_deadlineNs = NowNs() + kPeriodNs;
    postAudioEvent(AudioEvent_ClockPacing, Stream_None, 0);
  }
}

void CAudioThread::waitForPeriod() {
  if (m_playback[0]) {
    // A timeout returns 0 and the period is rendered anyway, so a stalled device cannot hold the
    // loop, or a stop request, for more than a second here.
    const int err = snd_pcm_wait(m_playback[0], kWaitMs);
    if (err == -ENODEV) closeStream(m_playback[0], Stream_Playback0, err);
    else if (err < 0 && snd_pcm_recover(m_playback[0], err, 1) < 0)
      postAudioEvent(AudioEvent_RecoverFailed, Stream_Playback0, err);
    // Gives writePeriod one period from now in which to place its frames.
    m_deadlineNs = NowNs() + kPeriodNs;
    return;
  }
  SleepUntilNs(m_deadlineNs);
  const int64_t now = NowNs();
  // Steps from the old deadline, not from now, so late wake-ups do not add up: after a delay of
  // three periods the next sleeps return at once until the schedule is met.
  m_deadlineNs += kPeriodNs;
  // Short delays are caught up; after a long stall the schedule starts again from now.
  if (m_deadlineNs < now - kCatchUpPeriods * kPeriodNs) m_deadlineNs = now + kPeriodNs;
}

// All 64 frames within the period: short writes continue, failures recover and retry.
void CAudioThread::writePeriod(int i) {
  const EAudioStream stream = EAudioStream(Stream_Playback0 + i);
  snd_pcm_t*& pcm = m_playback[i];
  const int32_t* words = m_writeWords[i];
  int left = kPeriodFrames;
  // The attempts also count waits and writes of 0 frames, so a device that makes no progress
  // cannot hold the thread here.
  for (int attempt = 0; pcm && left > 0 && attempt < kMaxWriteAttempts; ++attempt) {
    // Resumes after the frames already taken: with 24 left, 40 are done and writing starts at word
    // 80, two words a frame.
    const snd_pcm_sframes_t n = snd_pcm_writei(pcm, words + 2 * (kPeriodFrames - left), left);
    if (n >= 0) {
      left -= int(n);
      continue;
    }
    if (n == -EAGAIN) {
      const int ms = RemainingMs(m_deadlineNs);
      if (ms == 0) break;
      snd_pcm_wait(pcm, ms);
      continue;
    }
    audioCounters().writeErrors[i].fetch_add(1, std::memory_order_relaxed);
    if (n == -ENODEV) {
      closeStream(pcm, stream, int(n));
      return;
    }
    // After a successful recovery the loop retries the same remaining frames. The event carries
    // the original error, not the result of the recovery.
    const int err = snd_pcm_recover(pcm, int(n), 1);
    postAudioEvent(err < 0 ? AudioEvent_RecoverFailed : AudioEvent_WriteRecovered, stream, int(n));
    if (err == -ENODEV) {
      closeStream(pcm, stream, err);
      return;
    }
  }
  // A full buffer at the deadline or spent attempts end up here; the remaining frames are dropped,
  // since the next period overwrites the words.
  if (pcm && left > 0) {
    audioCounters().shortPeriods[i].fetch_add(1, std::memory_order_relaxed);
    postAudioEvent(AudioEvent_ShortPeriod, stream, left);
  }
}

void CAudioThread::readCapture() {
  if (!m_capture) {
    m_framesRead = 0;
    return;
  }
  const snd_pcm_sframes_t n = snd_pcm_readi(m_capture, m_captureWords, kPeriodFrames);
  if (n >= 0) {
    m_framesRead = int(n);
    return;
  }
  m_framesRead = 0;
  // No frames are ready yet, which is no error; this period's input simply counts as 0 frames.
  if (n == -EAGAIN) return;
  audioCounters().readErrors.fetch_add(1, std::memory_order_relaxed);
  if (n == -ENODEV) {
    closeStream(m_capture, Stream_Capture0, int(n));
    return;
  }
  const int err = snd_pcm_recover(m_capture, int(n), 1);
  postAudioEvent(err < 0 ? AudioEvent_RecoverFailed : AudioEvent_ReadRecovered, Stream_Capture0, int(n));
  if (err == -ENODEV) closeStream(m_capture, Stream_Capture0, err);
}

// Building the engine and opening the devices come before the switch to real-time priority, so
// that long work runs at normal priority. Readiness is published after all of it, even if no
// device opened.
void CAudioThread::audioThreadMain() {
  flushDenormalsOnThisThread();
  realtime::setThisThreadNeverWaits(true);
  buildPipeline();
  m_playback[0] = openPcmDevice(m_options.playback[0], true, Stream_Playback0);
  m_playback[1] = openPcmDevice(m_options.playback[1], true, Stream_Playback1);
  m_capture = openPcmDevice(m_options.capture, false, Stream_Capture0);
  prepareStreams();
  publishOpen();
  if (!m_playback[0]) {
    m_pacedOnClock.store(1, std::memory_order_relaxed);
    postAudioEvent(AudioEvent_ClockPacing, Stream_None, 0);
  }
  setRealTimePriority();
  // Already due, so the first clock-paced wait returns at once.
  m_deadlineNs = NowNs();
  m_ready.store(1, std::memory_order_release);
  // The stop flag is read once per period, so the current period is finished before the thread
  // reports itself stopped.
  while (m_stop.load(std::memory_order_acquire) == 0) {
    waitForPeriod();
    runPeriodCallback();
    for (int i = 0; i < 2; ++i)
      if (m_playback[i]) writePeriod(i);
    readCapture();
    if (m_playback[0]) usleep(kAfterPeriodUs);  // the device wait paces; this yields a little
    m_periods.fetch_add(1, std::memory_order_relaxed);
    audioCounters().periods.fetch_add(1, std::memory_order_relaxed);
    // Runs on the audio thread, so its time comes out of the period.
    if (m_options.afterPeriod) m_options.afterPeriod(m_options.afterPeriodContext);
  }
  m_stopped.store(1, std::memory_order_release);
}

void CAudioThread::runPeriodCallback() {
  if (m_diagnosis)
    diagnosisAudioPeriodCallback();
  else
    audioPeriodCallback();
}

// While the pattern is active, both outputs get the rendered block as it is. On true the caller
// must return, or its own interleaving would overwrite the words.
bool CAudioThread::writeTestPattern() {
  if (!m_options.testPatternActive()) return false;
  for (int i = 0; i < kPeriodFrames; ++i)
    for (int32_t* words : m_writeWords) {
      words[2 * i] = m_render.left[i];
      words[2 * i + 1] = m_render.right[i];
    }
  return true;
}

void CAudioThread::audioPeriodCallback() {
  deinterleaveCapture(m_captureWords, m_input.block(), m_framesRead);
  scaleInputLevel(m_input.block(), m_scaledInput.block(), m_options.audioInLevel());
  renderEngineAndPlayer(m_render.block());
  // Rendering has already run, so engine and player keep advancing; only input mix, energizer and
  // volume are skipped.
  if (writeTestPattern()) return;
  mixBlocks(m_render.block(), m_scaledInput.block(), m_sum.block());
  m_options.energizer(m_sum.block(), m_energizer.block());
  // Read once, so both outputs get the same gain even if the volume changes during the period.
  const int32_t gain = masterGain();
  applyMasterVolume(m_sum.block(), m_output[0].block(), gain);
  // Only the first output is inverted; the second carries the energizer's block, made from the sum
  // before the volume.
  negateBlock(m_output[0].block(), m_output[0].block());
  applyMasterVolume(m_energizer.block(), m_output[1].block(), gain);
  interleaveBlock(m_output[0].block(), m_writeWords[0]);
  interleaveBlock(m_output[1].block(), m_writeWords[1]);
}

void CAudioThread::diagnosisAudioPeriodCallback() {
  deinterleaveCapture(m_captureWords, m_input.block(), m_framesRead);
  renderInputThruAndTest(m_input.block(), m_render.block());
  if (writeTestPattern()) return;
  const bool gainOn = m_options.diagnosisOutputGainOn();
  for (SStereoBuffer& out : m_output) {
    if (gainOn)
      applyMasterVolume(m_render.block(), out.block(), masterGain());
    else
      copyBlock(m_render.block(), out.block());
  }
  interleaveBlock(m_output[0].block(), m_writeWords[0]);
  interleaveBlock(m_output[1].block(), m_writeWords[1]);
}

void CAudioThread::renderEngineAndPlayer(StereoBlock out) {
  if (m_engine)
    m_engine->renderEngineBlock(out);
  else
    zeroBlock(out);
  m_options.fillPlayer(m_player.block());
  mixBlocks(out, m_player.block(), out);
  // Comes last, so the callback gets the block with engine and player already mixed.
  m_options.testSignal(out);
}

void CAudioThread::renderInputThruAndTest(StereoBlock source, StereoBlock out) {
  updateLevelMeter(source);
  const int32_t thru = api::audio::isAudioInThruEnabled() ? 1 : 0;
  for (int i = 0; i < kPeriodFrames; ++i) {
    // Unsigned addition wraps where a signed sum would be undefined on overflow; thru is 0 or 1
    // and switches the input without a branch.
    out.left[i] = int32_t(uint32_t(m_player.left[i]) + uint32_t(thru * source.left[i]));
    out.right[i] = int32_t(uint32_t(m_player.right[i]) + uint32_t(thru * source.right[i]));
  }
  m_options.testSignal(out);
}

namespace {
std::atomic<CAudioThread*> g_programThread{nullptr};
std::atomic<uint8_t> g_stopRequested{0};
}  // namespace

void runAudioThread(const SAudioThreadOptions& options) {
  CAudioThread* thread = new CAudioThread(options);  // never destroyed: other threads poll it
  g_programThread.store(thread);
  // This side stores the pointer and then reads the flag, while stopAudioThread stores the flag
  // and then reads the pointer. With sequentially consistent atomics at least one of them sees the
  // other, so a stop that arrives before the thread object exists is not lost.
  if (g_stopRequested.load()) thread->stopAudioThread();
  thread->audioThreadMain();
}

bool isAudioThreadReady() {
  CAudioThread* thread = g_programThread.load(std::memory_order_acquire);
  return thread && thread->isAudioThreadReady();
}

void stopAudioThread() {
  g_stopRequested.store(1);
  if (CAudioThread* thread = g_programThread.load()) thread->stopAudioThread();
}

bool isAudioThreadStopped() {
  CAudioThread* thread = g_programThread.load(std::memory_order_acquire);
  // Before the thread object is published the answer is false, so "not stopped" does not prove
  // that it is running.
  return thread && thread->isAudioThreadStopped();
}

}  // namespace audio
