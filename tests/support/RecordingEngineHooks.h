#pragma once
// The engine's hook table in tests: while a RecordingEngineCalls lives, every call out of the
// engine is recorded, in order; what the application would keep (tempo, beats per measure) is
// kept the same way at all times. It is installed before main, so every kit's Start finds a
// complete table, and it allocates nothing while nobody records (benchmarks count that).
#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/EngineHooks.h"

namespace test {

class RecordingEngineHooks {
 public:
  // The recording table (installed already; again after a test installed another).
  static const SEngineHooks& Table();
  static void Install();

  // "name(first,second)" per call, in order (the host hooks and UI posts are not listed).
  static std::vector<std::string>& Calls();
  // Whether calls are recorded now.
  static bool IsRecording();
  // The last tempo given to the song sequencer, limited to 30..240 (120 before any).
  static int SongTempo();
  // Beats per measure as the application keeps them (1-9; 4 before any).
  static int BeatsPerMeasure();
};

// Collects what the engine posts to the user interface while it lives; a root that is not
// ready drops the posts, like the user interface's.
class RecordingUiRoot {
 public:
  RecordingUiRoot();
  ~RecordingUiRoot();
  RecordingUiRoot(const RecordingUiRoot&) = delete;
  RecordingUiRoot& operator=(const RecordingUiRoot&) = delete;

  bool m_bReady = true;
  std::vector<ui_core::QueueEntry> m_vEntries;
};

// Records the engine's calls while it lives, from an empty list (kits hold one).
class RecordingEngineCalls {
 public:
  RecordingEngineCalls();
  ~RecordingEngineCalls();
  RecordingEngineCalls(const RecordingEngineCalls&) = delete;
  RecordingEngineCalls& operator=(const RecordingEngineCalls&) = delete;
  static std::vector<std::string>& Calls() { return RecordingEngineHooks::Calls(); }
};

}  // namespace test
