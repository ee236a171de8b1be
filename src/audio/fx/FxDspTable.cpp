/*
 * Resolves an effect number to a DSP class in two steps: getFxDspIndex gives an index, and
 * fxDspClass uses that index as the subscript into a static table. Table order therefore has to
 * match the DSP indices, with the thru class last. Both lookups replace an out-of-range argument
 * with the thru index, so callers need no check of their own.
 */
#include "audio/fx/FxDspTable.h"

// The classes of FxDspList.h and the thru class.
#include "audio/fx/CFx000Dsp.h"
#include "audio/fx/CFx001Dsp.h"
#include "audio/fx/CFx002Dsp.h"
#include "audio/fx/CFx003Dsp.h"
#include "audio/fx/CFx006Dsp.h"
#include "audio/fx/CFx007Dsp.h"
#include "audio/fx/CFx008Dsp.h"
#include "audio/fx/CFx011Dsp.h"
#include "audio/fx/CFx016Dsp.h"
#include "audio/fx/CFx017Dsp.h"
#include "audio/fx/CFx018Dsp.h"
#include "audio/fx/CFx019Dsp.h"
#include "audio/fx/CFx020Dsp.h"
#include "audio/fx/CFx023Dsp.h"
#include "audio/fx/CFx039Dsp.h"
#include "audio/fx/CFx040Dsp.h"
#include "audio/fx/CFx041Dsp.h"
#include "audio/fx/CFx043Dsp.h"
#include "audio/fx/CFx044Dsp.h"
#include "audio/fx/CFx045Dsp.h"
#include "audio/fx/CFx049Dsp.h"
#include "audio/fx/CFx050Dsp.h"
#include "audio/fx/CFx052Dsp.h"
#include "audio/fx/CFx053Dsp.h"
#include "audio/fx/CFx054Dsp.h"
#include "audio/fx/CFx055Dsp.h"
#include "audio/fx/CFx056Dsp.h"
#include "audio/fx/CFx057Dsp.h"
#include "audio/fx/CFx060Dsp.h"
#include "audio/fx/CFx064Dsp.h"
#include "audio/fx/CFx065Dsp.h"
#include "audio/fx/CFx069Dsp.h"
#include "audio/fx/CFx079Dsp.h"
#include "audio/fx/CFx080Dsp.h"
#include "audio/fx/CFx082Dsp.h"
#include "audio/fx/CFx087Dsp.h"
#include "audio/fx/CFxThruDsp.h"

namespace audio {
namespace {

// Gives each class a function of one common type. The result is a raw pointer from new, so the
// receiver must take ownership.
template <class T>
CFxDsp* Make(SFxWorkBuffer* buffer, uint32_t queueSets) {
  return new T(buffer, queueSets);
}

// The thru entry borrows the last effect number; the assertion below stops the build if that
// number is ever given a class.
constexpr uint8_t kThruEffectNumber = kFxEffectNumbers - 1;
static_assert(fxDspIndexTable[kThruEffectNumber] == kFxDspThru, "100 has no class of its own");

// In DSP-index order.
const SFxDspClass kClasses[kFxDspCount] = {
#define FX_DSP(Class, number) {#Class, number, Make<Class>},
#include "audio/fx/FxDspList.h"
#undef FX_DSP
    {"CFxThruDsp", kThruEffectNumber, Make<CFxThruDsp>},
};

}  // namespace

int getFxDspIndex(int effectNumber) {
  // Tested before the subscript, so -1 or a number past the table reads nothing outside it.
  if (effectNumber < 0 || effectNumber >= kFxEffectNumbers) return kFxDspThru;
  return fxDspIndexTable[effectNumber];
}

const SFxDspClass& fxDspClass(int dspIndex) {
  // The fallback keeps the reference inside the table, which has static storage, so it stays valid
  // for the whole run.
  if (dspIndex < 0 || dspIndex >= kFxDspCount) dspIndex = kFxDspThru;
  return kClasses[dspIndex];
}

std::unique_ptr<CFxDsp> createFxDsp(int dspIndex, SFxWorkBuffer* buffer, uint32_t queueSets) {
  return std::unique_ptr<CFxDsp>(fxDspClass(dspIndex).create(buffer, queueSets));
}

}  // namespace audio
