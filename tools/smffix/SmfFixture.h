#pragma once
// Standard MIDI Files for fixtures, encoded here from events at absolute ticks: format 0 or 1,
// any division, running status on request. The demo board's two short demo songs.
#include <cstdint>
#include <string>
#include <vector>

namespace smffix {

struct SEvent {
  uint32_t tick;               // absolute
  std::vector<uint8_t> bytes;  // a channel message, or FF type data... for a meta
};

struct STrack {
  std::vector<SEvent> events;  // in time order; the end of track is added
};

struct SFile {
  int format = 1;
  int division = 480;
  bool runningStatus = false;
  std::vector<STrack> tracks;
};

std::vector<uint8_t> Encode(const SFile& file);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Meta events as SEvent bytes.
std::vector<uint8_t> Tempo(uint32_t microsPerQuarter);
std::vector<uint8_t> TimeSignature(int numerator, int exponent);
std::vector<uint8_t> TrackName(const std::string& name);

// Demo song n (1 or 2): a tempo track and a few bars of piano and bass.
SFile DemoSong(int n);

}  // namespace smffix
