#pragma once
// The metronome click: five drum layers of the tone generator's kits, each played by a sample
// player of its own with a fixed envelope (full weight for 0.1 s, then a linear fall to silence
// over 0.1 s at 32 kHz), added to the main bus after the effects.
//
// Threads: triggers and levels come from any thread as single atomic words of the metronome
// (Metronome.h: the layer number of the last trigger, the click gain, each layer's level);
// render, on the audio thread, takes a posted trigger at the start of its block and copies the
// layer's prepared player into the playing one, so no other thread ever touches a player.
// Triggers posted within one block leave the last.
#include <atomic>
#include <cstdint>

#include "tonegen/TgSamplePlayer.h"

namespace tonegen {
class CToneGenerator;
}

namespace audio {

constexpr int kClickLayers = 5;

struct SClickLayer {
  int32_t msb, lsb, program, key;
  float tune;  // semitones
};
extern const SClickLayer kClickLayerTable[kClickLayers];

class MetronomeClick {
 public:
  static constexpr float kDecayPerSample = 1.0f / 6400.0f;

  // Sets up the five layers from the tone generator's kits (probing each key on part 9); a
  // layer whose kit, key or sample is missing stays silent.
  explicit MetronomeClick(tonegen::CToneGenerator& tg);
  ~MetronomeClick();
  MetronomeClick(const MetronomeClick&) = delete;
  MetronomeClick& operator=(const MetronomeClick&) = delete;

  // Audio thread: adds the click to buses 4 and 5.
  void render(float* const* buses, int frames);

  // Any thread. flag set: nothing; else level limited to 0..100 (NaN ignored).
  static void setLevel(int flag, float level);
  static float level();
  // Any thread: layer 0..4 (others ignored).
  static void trigger(int layer);
  // Any thread: the layer's level, 0..100 percent.
  static void setLayerLevel(int layer, int percent);
  // Back to the initial settings, nothing pending (tests).
  static void resetControls();

  // Inspection (tests, benchmarks).
  bool layerPlayable(int layer) const { return m_prepared[layer].wave != nullptr; }
  uint32_t layerIncrement(int layer) const { return m_increment[layer]; }
  float layerAmplitude(int layer) const { return m_baseAmplitude[layer]; }
  float envelope() const { return m_envelope; }

 private:
  float m_envelope = 0.0f;
  int m_playing = 0;
  tonegen::STgSamplePlayer m_current;
  tonegen::STgSamplePlayer m_prepared[kClickLayers];
  uint32_t m_increment[kClickLayers] = {};
  float m_baseAmplitude[kClickLayers] = {};
};

// The click once the engine has built it (null before).
extern std::atomic<MetronomeClick*> g_pMetronomeClick;

}  // namespace audio
