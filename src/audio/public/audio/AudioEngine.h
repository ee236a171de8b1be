#pragma once
// The engine the audio thread builds once before its first period: the effects processor,
// the tone generator (which loads the sound data), the metronome click and the block
// renderer with its resampler; and procTgTest's main-bus capture.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "audio/EngineRenderer.h"
#include "audio/TgCapture.h"

namespace tonegen {
class CToneGenerator;
class ITgVoices;
}  // namespace tonegen

namespace audio {

class CFx;
class CEngineCore;

struct SAudioEngineOptions {
  std::string boardRoot;                // prefix of the board's absolute paths
  tonegen::ITgVoices* voices = nullptr;  // the tone generator's voices (none: its own)
  // Where the audio thread hands the effects a program carries, to be applied by the thread
  // that owns the effect slots' records (tonegen::TgHandBack); none: applied at once.
  bool (*handBack)(void (*run)(const void* data), const void* data, size_t bytes) = nullptr;
  // In place of the tone generator, the effects processor and the click (tests, benchmarks).
  IEngineBlockSource* source = nullptr;
};

// Built once on the audio thread and never destroyed in the program (tests destroy theirs).
class CAudioEngine {
 public:
  explicit CAudioEngine(const SAudioEngineOptions& options);
  ~CAudioEngine();

  void renderEngineBlock(StereoBlock out) { m_renderer->renderEngineBlock(out); }
  CEngineRenderer& renderer() { return *m_renderer; }
  // Not with a source given in the options.
  CFx& fx();
  tonegen::CToneGenerator& toneGenerator();

 private:
  std::unique_ptr<CEngineCore> m_core;
  std::unique_ptr<CEngineRenderer> m_renderer;
};

// The engine once built (null before), and the capture object procTgTest commands.
extern std::atomic<CAudioEngine*> g_pAudioEngine;
CTgCapture& tgCapture();

// procTgTest: 1 open "rec.raw", 2 capture, 3 stop and close, 50 the tone generator's test
// hook, 60 the keyboard parts' sound off (api::midi::rtPartAllSoundOff). Any thread but the
// audio thread.
int procTgTestCommand(int code);

}  // namespace audio
