#pragma once
// The audio-file feeder: one thread that owns the current player. It opens, seeks, jumps at
// the loop end and deletes on the callers' behalf, and decodes ahead into a ring of 64-frame
// blocks; the audio thread only copies ready blocks out of the ring (a period without one is
// silence, counted). Each block carries its position in the file and the generation of the
// stream it belongs to: a repositioning (open, seek, loop change) starts a new generation,
// and the audio thread drops the blocks of older ones.
//
// Callers (script, user interface) are served one command at a time and wait for it; the
// audio thread never waits, locks or touches a player.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Utility/SpscRing.h"
#include "audio/StereoBlock.h"
#include "audio/player/AudioFilePlayer.h"

namespace audio {

struct SFileBlock {
  int32_t left[kPeriodFrames];
  int32_t right[kPeriodFrames];
  int64_t position = 0;  // of the first frame in the file
  int32_t frames = 0;    // 0: the end of the file
  uint32_t generation = 0;
};

// What the loop asks of the feeder: jump back to A once decoding reaches B.
struct SLoopPoints {
  std::atomic<uint8_t> on{0};
  std::atomic<int32_t> a{-1}, b{-1};
};

class CAudioFileFeeder {
 public:
  static constexpr int kRingBlocks = 128;  // about 186 ms ahead

  explicit CAudioFileFeeder(const SLoopPoints& loop);
  ~CAudioFileFeeder();  // stops and joins the thread
  CAudioFileFeeder(const CAudioFileFeeder&) = delete;
  CAudioFileFeeder& operator=(const CAudioFileFeeder&) = delete;

  // Callers. open: the player's result (the player is kept only on 0).
  int open(std::unique_ptr<helper::audioFilePlayer::Player> player, const std::string& path);
  void remove();
  // To a position from the start; decoding continues from there (a new generation).
  void seekTo(int64_t frames);
  void enableSeek();
  bool hasPlayer() const { return m_hasPlayer.load(std::memory_order_acquire) != 0; }
  // The frames delivered to the audio thread (or the target of a repositioning not yet heard).
  int64_t tell() const;
  int sampleRate() const { return m_rate.load(std::memory_order_relaxed); }

  // Audio thread: the next ready block of the current generation, or null; release it after
  // use. Drops older generations' blocks on the way.
  const SFileBlock* peekBlock();
  void releaseBlock(const SFileBlock& block);
  // Audio thread: the end of the file was reached (the feeder has nothing more).
  bool ended() const { return m_ended.load(std::memory_order_acquire) != 0; }
  // Audio thread: asks for a seek to the start (done by the feeder at once).
  void requestRewind() { m_rewindRequest.store(1, std::memory_order_release); }
  uint32_t underruns() const { return m_underruns.load(std::memory_order_relaxed); }
  void countUnderrun() { m_underruns.fetch_add(1, std::memory_order_relaxed); }

 private:
  enum ECommand { Cmd_None, Cmd_Open, Cmd_Remove, Cmd_Seek, Cmd_EnableSeek, Cmd_Quit };
  // Caller side, both locks held: hands the command to the feeder thread and waits until it
  // has been carried out.
  void carryOut(std::unique_lock<std::mutex>& lock, ECommand command);
  void run();
  void execute(ECommand command);
  void reposition(int64_t frames);
  bool decodeOne();
  void dropPlayer();

  const SLoopPoints& m_loop;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  ECommand m_command = Cmd_None;
  std::unique_ptr<helper::audioFilePlayer::Player> m_incoming;
  std::string m_path;
  int64_t m_frames = 0;
  int m_result = 0;
  std::mutex m_callers;  // one caller command at a time

  // The feeder's own (its thread only).
  std::unique_ptr<helper::audioFilePlayer::Player> m_player;
  int64_t m_decodePosition = 0;

  TSpscRing<SFileBlock, kRingBlocks> m_ring;  // the feeder fills, the audio thread uses
  std::atomic<uint32_t> m_generation{0};
  std::atomic<int64_t> m_target{0};     // position of the current generation's start
  std::atomic<int64_t> m_delivered{0};  // after the last block the audio thread used
  std::atomic<uint32_t> m_deliveredGeneration{0};
  std::atomic<uint8_t> m_hasPlayer{0}, m_ended{0}, m_rewindRequest{0};
  std::atomic<int> m_rate{kDefaultRate};
  std::atomic<uint32_t> m_underruns{0};
  static constexpr int kDefaultRate = helper::audioFilePlayer::kFileRate;
  std::thread m_thread;
};

}  // namespace audio
