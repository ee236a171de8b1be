#pragma once
// The engine side of the audio thread: the six engine buses at 32000 Hz, the resampler to
// 44100 Hz and the carry that turns blocks of 88 or 89 resampled frames into periods of
// exactly 64. A period whose carry already holds 64 frames renders no engine block.
#include <cstdint>

#include "audio/SampleRateConverter.h"
#include "audio/StereoBlock.h"
#include "audio/TgCapture.h"

namespace audio {

constexpr int kEngineFrames = 64;
constexpr int kEngineBusCount = 6;  // 0-3 the effect slots' sends, 4-5 the main pair
constexpr uint32_t kEngineRate = 32000;
constexpr uint32_t kOutputRate = 44100;

struct SEngineBuses {
  float* bus[kEngineBusCount];
};

// What renders one engine block into the buses: the tone generator, the effects processor
// and the metronome click.
class IEngineBlockSource {
 public:
  virtual ~IEngineBlockSource() = default;
  virtual void renderBuses(float* const* buses, int frames) = 0;
};

class CEngineRenderer {
 public:
  static constexpr int kFreshCapacity = 128;

  explicit CEngineRenderer(IEngineBlockSource& source, CTgCapture* capture = nullptr);

  // 64 frames at 44.1 kHz as 24-bit samples (engine +1.0 is 2^23).
  void renderEngineBlock(StereoBlock out);

  SEngineBuses& buses() { return m_buses; }
  CSampleRateConverter& converter() { return m_converter; }
  int32_t carriedFrames() const { return m_carried; }
  int32_t lastFreshCount() const { return m_lastFresh; }
  bool skipNext() const { return m_skip != 0; }
  uint32_t renderedBlocks() const { return m_rendered; }

 private:
  IEngineBlockSource& m_source;
  CTgCapture* m_capture;
  float m_busStorage[kEngineBusCount][kEngineFrames];
  SEngineBuses m_buses;
  CSampleRateConverter m_converter;
  float m_freshLeft[kFreshCapacity], m_freshRight[kFreshCapacity];
  float m_carryLeft[kFreshCapacity], m_carryRight[kFreshCapacity];
  int32_t m_carried = 0;
  int32_t m_lastFresh = 0;
  uint8_t m_skip = 0;
  uint32_t m_rendered = 0;
};

}  // namespace audio
