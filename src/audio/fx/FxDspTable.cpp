#include "audio/fx/FxDspTable.h"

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

template <class T>
CFxDsp* Make(SFxWorkBuffer* buffer, uint32_t queueSets) {
  return new T(buffer, queueSets);
}

// In DSP-index order, every class built.
const SFxDspClass kClasses[kFxDspCount] = {
    {"CFx000Dsp", 0, true, Make<CFx000Dsp>},    {"CFx001Dsp", 1, true, Make<CFx001Dsp>},
    {"CFx002Dsp", 2, true, Make<CFx002Dsp>},  {"CFx003Dsp", 3, true, Make<CFx003Dsp>},
    {"CFx006Dsp", 6, true, Make<CFx006Dsp>},  {"CFx007Dsp", 7, true, Make<CFx007Dsp>},
    {"CFx008Dsp", 8, true, Make<CFx008Dsp>},  {"CFx011Dsp", 11, true, Make<CFx011Dsp>},
    {"CFx016Dsp", 16, true, Make<CFx016Dsp>}, {"CFx017Dsp", 17, true, Make<CFx017Dsp>},
    {"CFx018Dsp", 18, true, Make<CFx018Dsp>}, {"CFx019Dsp", 19, true, Make<CFx019Dsp>},
    {"CFx020Dsp", 20, true, Make<CFx020Dsp>}, {"CFx023Dsp", 23, true, Make<CFx023Dsp>},
    {"CFx039Dsp", 39, true, Make<CFx039Dsp>}, {"CFx040Dsp", 40, true, Make<CFx040Dsp>},
    {"CFx041Dsp", 41, true, Make<CFx041Dsp>}, {"CFx043Dsp", 43, true, Make<CFx043Dsp>},
    {"CFx044Dsp", 44, true, Make<CFx044Dsp>}, {"CFx045Dsp", 45, true, Make<CFx045Dsp>},
    {"CFx049Dsp", 49, true, Make<CFx049Dsp>}, {"CFx050Dsp", 50, true, Make<CFx050Dsp>},
    {"CFx052Dsp", 52, true, Make<CFx052Dsp>}, {"CFx053Dsp", 53, true, Make<CFx053Dsp>},
    {"CFx054Dsp", 54, true, Make<CFx054Dsp>}, {"CFx055Dsp", 55, true, Make<CFx055Dsp>},
    {"CFx056Dsp", 56, true, Make<CFx056Dsp>}, {"CFx057Dsp", 57, true, Make<CFx057Dsp>},
    {"CFx060Dsp", 60, true, Make<CFx060Dsp>},
    {"CFx064Dsp", 64, true, Make<CFx064Dsp>},
    {"CFx065Dsp", 65, true, Make<CFx065Dsp>},
    {"CFx069Dsp", 69, true, Make<CFx069Dsp>},
    {"CFx079Dsp", 79, true, Make<CFx079Dsp>},
    {"CFx080Dsp", 80, true, Make<CFx080Dsp>},
    {"CFx082Dsp", 82, true, Make<CFx082Dsp>},
    {"CFx087Dsp", 87, true, Make<CFx087Dsp>},
    {"CFxThruDsp", 100, true, Make<CFxThruDsp>},
};

constexpr int8_t T = kFxDspThru;

}  // namespace

const int8_t fxDspIndexTable[101] = {
    0,  1,  2,  3,  T,  T,  4,  5,  6,  T,   // 0-9
    T,  7,  T,  T,  T,  T,  8,  9,  10, 11,  // 10-19
    12, T,  T,  13, T,  T,  T,  T,  T,  T,   // 20-29
    T,  T,  T,  T,  T,  T,  T,  T,  T,  14,  // 30-39
    15, 16, T,  17, 18, 19, T,  T,  T,  20,  // 40-49
    21, T,  22, 23, 24, 25, 26, 27, T,  T,   // 50-59
    28, T,  T,  T,  29, 30, T,  T,  T,  31,  // 60-69
    T,  T,  T,  T,  T,  T,  T,  T,  T,  32,  // 70-79
    33, T,  34, T,  T,  T,  T,  35, T,  T,   // 80-89
    T,  T,  T,  T,  T,  T,  T,  T,  T,  T,   // 90-99
    T,                                       // 100
};

int getFxDspIndex(int effectNumber) {
  if (effectNumber < 0 || effectNumber > 100) return kFxDspThru;
  return fxDspIndexTable[effectNumber];
}

const SFxDspClass& fxDspClass(int dspIndex) {
  if (dspIndex < 0 || dspIndex >= kFxDspCount) dspIndex = kFxDspThru;
  return kClasses[dspIndex];
}

std::unique_ptr<CFxDsp> createFxDsp(int dspIndex, SFxWorkBuffer* buffer, uint32_t queueSets) {
  return std::unique_ptr<CFxDsp>(fxDspClass(dspIndex).create(buffer, queueSets));
}

}  // namespace audio
