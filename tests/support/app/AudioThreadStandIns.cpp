/*
 * Builds audio thread options that answer without the rest of the program, from lambdas that
 * capture nothing and from the audio layer's own zero, copy and scheduling functions.
 */
#include "support/app/AudioThreadStandIns.h"

namespace test {

audio::SAudioThreadOptions audioThreadStandIns() {
  audio::SAudioThreadOptions options;
  options.audioInLevel = [] { return uint8_t(128); };
  options.diagnosisOutputGainOn = [] { return false; };
  options.fillPlayer = &audio::zeroBlock;
  options.testSignal = [](audio::StereoBlock) {};
  options.testPatternActive = [] { return false; };
  options.energizer = &audio::copyBlock;
  options.setScheduling = &audio::setThreadScheduling;
  options.engineBuilt = [] {};
  return options;
}

}  // namespace test
