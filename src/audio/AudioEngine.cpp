#include "audio/AudioEngine.h"

#include "audio/AudioPeers.h"
#include "audio/MetronomeClick.h"
#include "audio/fx/CFx.h"
#include "tonegen/TgFxLink.h"
#include "tonegen/ToneGenerator.h"

namespace audio {

std::atomic<CAudioEngine*> g_pAudioEngine{nullptr};

// One engine block on the buses: the tone generator writes all six (the bus table is its
// input and output), the effects processor adds its returns to the main pair, and the
// metronome click adds its clicks there, after the effects.
class CEngineCore final : public IEngineBlockSource {
 public:
  explicit CEngineCore(const SAudioEngineOptions& options)
      : m_fx(FxOptions(options)), m_link(m_fx, options.handBack), m_tg(TgOptions(options, m_link)), m_click(m_tg) {}

  void renderBuses(float* const* buses, int frames) override {
    m_tg.render(buses, buses, frames);
    m_fx.process(buses, buses, frames);
    m_click.render(buses, frames);
  }

  CFx m_fx;
  tonegen::CTgFxLink m_link;
  tonegen::CToneGenerator m_tg;
  MetronomeClick m_click;

 private:
  static SFxOptions FxOptions(const SAudioEngineOptions& options) {
    SFxOptions fx;
    fx.boardRoot = options.boardRoot;
    return fx;
  }
  static tonegen::STgOptions TgOptions(const SAudioEngineOptions& options, tonegen::ITgEffects& fx) {
    tonegen::STgOptions tg;
    tg.boardRoot = options.boardRoot;
    tg.effects = &fx;
    tg.voices = options.voices;
    return tg;
  }
};

CAudioEngine::CAudioEngine(const SAudioEngineOptions& options)
    : m_core(options.source ? nullptr : std::make_unique<CEngineCore>(options)),
      m_renderer(std::make_unique<CEngineRenderer>(
          options.source ? *options.source : static_cast<IEngineBlockSource&>(*m_core), &tgCapture())) {
  g_pAudioEngine.store(this, std::memory_order_release);
}

CAudioEngine::~CAudioEngine() {
  CAudioEngine* self = this;
  g_pAudioEngine.compare_exchange_strong(self, nullptr);
}

CFx& CAudioEngine::fx() { return m_core->m_fx; }
tonegen::CToneGenerator& CAudioEngine::toneGenerator() { return m_core->m_tg; }

CTgCapture& tgCapture() {
  static CTgCapture* s_capture = new CTgCapture("rec.raw");  // lives as long as the process
  return *s_capture;
}

int procTgTestCommand(int code) {
  switch (code) {
    case 1:
    case 2:
    case 3: return tgCapture().command(code);
    case 50: {
      tonegen::CToneGenerator* tg = tonegen::g_pToneGenerator.load(std::memory_order_acquire);
      return tg ? tg->testHook(code) : code;
    }
    case 60:
      audioPeers().allPartsSoundOff();
      return code;
    default: return code;
  }
}

}  // namespace audio
