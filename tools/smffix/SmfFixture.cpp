/*
 * Builds Standard MIDI File bytes from events at absolute ticks. DemoSong collects the events in
 * tracks, with the meta helpers giving their bytes without a length. Encode turns ticks into
 * deltas, adds the meta lengths and the end of track, and joins the header and track chunks;
 * WriteFile stores the result.
 */
#include "smffix/SmfFixture.h"

#include <cstdio>

namespace smffix {
namespace {

// Groups of seven bits are gathered lowest first and pushed in reverse, with the top bit set on
// all but the last: 480 becomes 83 60 hex. Zero still gives one byte, and five bytes hold any
// 32-bit value.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  bytes[n++] = uint8_t(value & 0x7F);
  while (value >>= 7) bytes[n++] = uint8_t(0x80 | (value & 0x7F));
  while (n) out.push_back(bytes[--n]);
}

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// A meta's bytes are FF, its type and its data; the encoder adds the length.
void PutEvent(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes, bool runningStatus, uint8_t& running) {
  if (bytes.empty()) return;
  if (bytes[0] == 0xFF) {
    out.push_back(0xFF);
    out.push_back(bytes[1]);
    PutVarLen(out, uint32_t(bytes.size() - 2));
    for (size_t i = 2; i < bytes.size(); ++i) out.push_back(bytes[i]);
    return;
  }
  // The status byte is left out only when it repeats the one before. Encode starts running at 0
  // for each track, which no status byte equals, so a track's first channel message is written in
  // full.
  const size_t first = runningStatus && bytes[0] == running ? 1 : 0;
  running = bytes[0];
  for (size_t i = first; i < bytes.size(); ++i) out.push_back(bytes[i]);
}

}  // namespace

std::vector<uint8_t> Encode(const SFile& file) {
  std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
  PutBe(out, 6, 4);
  PutBe(out, uint32_t(file.format), 2);
  PutBe(out, uint32_t(file.tracks.size()), 2);
  PutBe(out, uint32_t(file.division), 2);
  for (const STrack& track : file.tracks) {
    std::vector<uint8_t> data;
    uint32_t last = 0;
    uint8_t running = 0;
    for (const SEvent& event : track.events) {
      // The subtraction is unsigned, so an event earlier than the one before it would wrap to a
      // huge delta.
      PutVarLen(data, event.tick - last);
      last = event.tick;
      PutEvent(data, event.bytes, file.runningStatus, running);
    }
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// Only the low 24 bits are stored: 500000 becomes 07 A1 20 hex, which is 120 quarter notes a
// minute.
std::vector<uint8_t> Tempo(uint32_t micros) {
  return {0xFF, 0x51, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
}
std::vector<uint8_t> TimeSignature(int numerator, int exponent) {
  return {0xFF, 0x58, uint8_t(numerator), uint8_t(exponent), 24, 8};
}
std::vector<uint8_t> TrackName(const std::string& name) {
  std::vector<uint8_t> bytes(name.size() + 2);
  bytes[0] = 0xFF;
  bytes[1] = 0x03;
  for (size_t i = 0; i < name.size(); ++i) bytes[i + 2] = uint8_t(name[i]);
  return bytes;
}

// Song 1: 4/4 at 120, C major chords on channel 1 with a bass on channel 2, two bars.
// Song 2: 3/4 at 150, a melody on channel 1 in running status, two bars.
SFile DemoSong(int n) {
  SFile file;
  file.division = n == 1 ? 480 : 96;
  file.runningStatus = n == 2;
  const uint32_t q = uint32_t(file.division);
  STrack tempo;
  tempo.events.push_back({0, TrackName(n == 1 ? "Demo One" : "Demo Two")});
  tempo.events.push_back({0, n == 1 ? TimeSignature(4, 2) : TimeSignature(3, 2)});
  tempo.events.push_back({0, Tempo(n == 1 ? 500000 : 400000)});
  STrack music;
  if (n == 1) {
    music.events.push_back({0, {0xC0, 0}});
    music.events.push_back({0, {0xC1, 32}});
    const uint8_t chords[2][3] = {{60, 64, 67}, {65, 69, 72}};
    for (uint32_t bar = 0; bar < 2; ++bar) {
      const uint32_t at = bar * 4 * q;
      for (uint8_t note : chords[bar]) music.events.push_back({at, {0x90, note, 90}});
      music.events.push_back({at, {0x91, uint8_t(bar ? 41 : 36), 100}});
      // The notes end one tick before the next bar, at 1919 when that bar starts at 1920, which
      // keeps the list in time order.
      for (uint8_t note : chords[bar]) music.events.push_back({at + 4 * q - 1, {0x80, note, 64}});
      music.events.push_back({at + 4 * q - 1, {0x81, uint8_t(bar ? 41 : 36), 64}});
    }
  } else {
    music.events.push_back({0, {0xC0, 73}});
    const uint8_t melody[6] = {67, 69, 71, 72, 71, 69};
    for (uint32_t i = 0; i < 6; ++i) {
      music.events.push_back({i * q, {0x90, melody[i], 100}});
      // A note-on with velocity 0 ends the note, so the status stays 90 hex and running status can
      // leave it out from the second note event on.
      music.events.push_back({i * q + q - 1, {0x90, melody[i], 0}});
    }
  }
  file.tracks = {tempo, music};
  return file;
}

}  // namespace smffix
