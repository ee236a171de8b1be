#pragma once
// Measures of what the sound card wrote: one channel as floats at full scale 1.0, its pitch,
// level, the balance of two channels, the clicks of a discontinuity and the onsets of clicks.
#include <cstdint>
#include <vector>

namespace instrument {

constexpr double kSampleRate = 44100.0;

struct Stereo {
  std::vector<float> left, right;
  double seconds() const { return double(left.size()) / kSampleRate; }
  Stereo slice(double fromSeconds, double toSeconds) const;
};

// The frequency of a MIDI note in equal temperament, A4 = 440 Hz.
double noteHz(double note);
// How far a frequency lies from another, in cents.
double cents(double hz, double referenceHz);

// The fundamental of a periodic signal (the first clear dip of the normalised difference
// function, refined between samples); 0 when nothing periodic is found between 40 Hz and 2 kHz.
double pitchHz(const std::vector<float>& samples);
// RMS level in dB of full scale (-200 for digital silence).
double levelDb(const std::vector<float>& samples);
double peak(const std::vector<float>& samples);
// Left level minus right level, in dB.
double balanceDb(const Stereo& audio);
// The largest second difference |x[n] - 2x[n-1] + x[n-2]|: small for a smooth waveform, as
// large as the jump for a click.
double roughness(const std::vector<float>& samples);
// The times (seconds from the start) where the level in 5 ms windows rises from below the
// threshold to above it, at least minGapSeconds apart.
std::vector<double> onsets(const std::vector<float>& samples, double thresholdDb, double minGapSeconds);
// The magnitude of one frequency (Goertzel), relative to full scale.
double magnitudeAt(const std::vector<float>& samples, double hz);
// A decay's reverberation time: the seconds it takes to fall by 60 dB, from the straight line
// fitted to its level (RMS in dB over 20 ms windows) from the first window that has fallen
// fromDb below the loudest to the last one above toDb below it; 0 when the span is too short.
double reverberationSeconds(const std::vector<float>& samples, double fromDb, double toDb);

}  // namespace instrument
