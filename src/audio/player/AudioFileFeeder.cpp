/*
 * One worker thread takes commands through a one-entry mailbox under m_mutex and, between
 * commands, decodes ahead into the ring. Callers block in carryOut until the worker has emptied
 * the mailbox; the audio thread works the ring's other end with peekBlock and releaseBlock. The
 * sides agree on what is current through m_generation: raising it makes the queued blocks stale
 * without touching them, and tell uses it to choose between the last delivered position and the
 * new target.
 */
#include "audio/player/AudioFileFeeder.h"

#include <chrono>

namespace audio {
namespace {
constexpr auto kPoll = std::chrono::milliseconds(2);  // the ring's room is polled, never signalled
constexpr int kBlocksPerTurn = 8;
}  // namespace

// m_thread is declared last, so run starts with the other members already constructed. The loop
// points are kept by reference and must outlive the feeder.
CAudioFileFeeder::CAudioFileFeeder(const SLoopPoints& loop) : m_loop(loop), m_thread([this] { run(); }) {}

CAudioFileFeeder::~CAudioFileFeeder() {
  {
    // Lets a command under way finish first. Both locks are released before the join, since the
    // worker needs m_mutex to take Cmd_Quit.
    std::unique_lock<std::mutex> caller(m_callers);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_command = Cmd_Quit;
    m_wake.notify_one();
  }
  m_thread.join();
}

int CAudioFileFeeder::open(std::unique_ptr<helper::audioFilePlayer::Player> player, const std::string& path) {
  // Held for the whole call because the wait in carryOut gives up m_mutex: a second caller could
  // otherwise overwrite the command, its arguments or m_result.
  std::unique_lock<std::mutex> caller(m_callers);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_incoming = std::move(player);
  m_path = path;
  carryOut(lock, Cmd_Open);
  return m_result;
}

void CAudioFileFeeder::remove() {
  std::unique_lock<std::mutex> caller(m_callers);
  std::unique_lock<std::mutex> lock(m_mutex);
  carryOut(lock, Cmd_Remove);
}

void CAudioFileFeeder::seekTo(int64_t frames) {
  std::unique_lock<std::mutex> caller(m_callers);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_frames = frames;
  carryOut(lock, Cmd_Seek);
}

void CAudioFileFeeder::enableSeek() {
  std::unique_lock<std::mutex> caller(m_callers);
  std::unique_lock<std::mutex> lock(m_mutex);
  carryOut(lock, Cmd_EnableSeek);
}

void CAudioFileFeeder::carryOut(std::unique_lock<std::mutex>& lock, ECommand command) {
  m_command = command;
  m_wake.notify_one();
  m_done.wait(lock, [this] { return m_command == Cmd_None; });
}

// After a seek to 88200 this gives 88200 until the audio thread releases a block of the new
// generation, then that block's end.
int64_t CAudioFileFeeder::tell() const {
  const uint32_t generation = m_generation.load(std::memory_order_acquire);
  if (m_deliveredGeneration.load(std::memory_order_acquire) == generation)
    return m_delivered.load(std::memory_order_relaxed);
  return m_target.load(std::memory_order_relaxed);
}

const SFileBlock* CAudioFileFeeder::peekBlock() {
  for (;;) {
    const SFileBlock* block = m_ring.front();
    if (!block || block->generation == m_generation.load(std::memory_order_acquire)) return block;
    m_ring.pop();  // a block of an older stream
  }
}

void CAudioFileFeeder::releaseBlock(const SFileBlock& block) {
  m_delivered.store(block.position + block.frames, std::memory_order_relaxed);
  // Stored after the position, with release, so a tell that sees this generation also sees the
  // position. The pop comes last because the block lies in the ring and the worker may then refill
  // it.
  m_deliveredGeneration.store(block.generation, std::memory_order_release);
  m_ring.pop();
}

void CAudioFileFeeder::run() {
  for (;;) {
    ECommand command;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait_for(lock, kPoll, [this] {
        return m_command != Cmd_None || m_rewindRequest.load(std::memory_order_acquire) != 0 ||
               (m_player && !m_ended.load(std::memory_order_relaxed) &&
                m_ring.size() < m_ring.capacity());
      });
      command = m_command;
      if (command != Cmd_None) {
        execute(command);
        m_command = Cmd_None;
        m_done.notify_all();
        if (command == Cmd_Quit) return;
      }
    }
    if (m_rewindRequest.exchange(0, std::memory_order_acq_rel)) reposition(0);
    for (int i = 0; i < kBlocksPerTurn && decodeOne(); ++i) {
    }
  }
}

void CAudioFileFeeder::execute(ECommand command) {
  switch (command) {
    case Cmd_Open: {
      // The old player goes first, so a failed open leaves none.
      dropPlayer();
      m_ended.store(0, std::memory_order_relaxed);
      std::unique_ptr<helper::audioFilePlayer::Player> player = std::move(m_incoming);
      m_result = player ? player->open(m_path.c_str()) : helper::audioFilePlayer::kRejected;
      if (m_result == 0) {
        m_player = std::move(player);
        m_rate.store(m_player->getSampleRate(), std::memory_order_relaxed);
        m_decodePosition = 0;
        m_target.store(0, std::memory_order_relaxed);
        m_generation.fetch_add(1, std::memory_order_release);
        m_hasPlayer.store(1, std::memory_order_release);
      }
      break;
    }
    case Cmd_Remove: dropPlayer(); break;
    case Cmd_Seek: reposition(m_frames); break;
    case Cmd_EnableSeek:
      if (m_player) m_player->enableSeek();
      break;
    case Cmd_Quit: dropPlayer(); break;
    case Cmd_None: break;
  }
}

void CAudioFileFeeder::dropPlayer() {
  m_hasPlayer.store(0, std::memory_order_release);
  m_player.reset();
  m_ended.store(0, std::memory_order_release);
  m_target.store(0, std::memory_order_relaxed);
  m_generation.fetch_add(1, std::memory_order_release);
}

void CAudioFileFeeder::reposition(int64_t frames) {
  if (!m_player) return;
  if (frames < 0) frames = 0;
  // The position the player reports counts, not the one asked for: once the end was read, seek
  // does not move.
  m_decodePosition = m_player->seek(frames, 0);
  m_target.store(m_decodePosition, std::memory_order_relaxed);
  m_generation.fetch_add(1, std::memory_order_release);
}

bool CAudioFileFeeder::decodeOne() {
  if (!m_player || m_ended.load(std::memory_order_relaxed)) return false;
  SFileBlock* block = m_ring.claim();
  if (!block) return false;
  if (m_loop.on.load(std::memory_order_relaxed)) {
    const int32_t b = m_loop.b.load(std::memory_order_relaxed);
    // Tested between blocks: with B at 100, the blocks at 0 and 64 are decoded and the jump comes
    // at 128. The generation stays, so blocks queued before the jump are still played.
    if (b >= 0 && m_decodePosition >= b) {
      const int32_t a = m_loop.a.load(std::memory_order_relaxed);
      m_decodePosition = m_player->seek(a < 0 ? 0 : a, 0);  // an unset A loops from the start
    }
  }
  const int frames = m_player->read({block->left, block->right}, kPeriodFrames);
  block->position = m_decodePosition;
  block->frames = frames;
  block->generation = m_generation.load(std::memory_order_relaxed);
  m_ring.publish();
  // The empty block is already queued behind the last sound, where the audio thread meets it in
  // turn.
  if (frames == 0) {
    m_ended.store(1, std::memory_order_release);
    return false;
  }
  m_decodePosition += frames;
  return true;
}

}  // namespace audio
