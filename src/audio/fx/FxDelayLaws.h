#pragma once
// Parameter laws of the modulated delay lines: modulation depth, pre-delay (base delay) and
// the chain effects' base delay, each in samples at the sample rate fs.
namespace audio {

// Depth 0..100 %: three linear segments joining at 40 % (1/7) and 80 % (3/7); 100 % is 10 ms.
float fxDepthSamples(float depthPercent, float fs);
// The same law with its segment chosen by another depth: a modulated depth keeps the
// segment of the set one (and so can fall below zero on the steep top segment).
float fxDepthSamplesOnSegment(float depthPercent, float segmentPercent, float fs);
// Curve step 0..140: tenths of a millisecond below 100, whole milliseconds above (0..50 ms).
float fxDelayTimeSamples(float step, float fs);
// Chain step 0..115: 0..4.9 ms, 5.0..7.4 ms from step 50, 10.0..14.0 ms from step 75.
float fxChainDelaySamples(float step, float fs);

}  // namespace audio
