/*
 * Turns each call into a short run of MIDI bytes and passes it to the writer in one call under the
 * lock. Arguments are clamped, checked or reduced to a choice of two codes first, so no data byte
 * gets bit 7 set. Switch-like commands come in pairs that differ by 0x40, as 0x7F starts and 0x3F
 * stops.
 */
#include "app/arranger/ChordVariationCommands.h"

#include <cstdint>
#include <initializer_list>

#include "app/ArrangerCommandLock.h"
#include "app/ChordVariationResources.h"
#include "app/CorePeers.h"

namespace {

int Limit(int n, int nLo, int nHi) { return n < nLo ? nLo : n > nHi ? nHi : n; }

// One command's bytes, written together under the command lock.
void Write(std::initializer_list<uint8_t> ilBytes) {
  app::ArrangerCommandLock oLock;
  app::corePeers().writeArrangerCommand(ilBytes.begin(), int(ilBytes.size()));
}

constexpr uint8_t kStatus = 0xB5;  // control change, channel 6
constexpr uint8_t kCommand = 0x52;
constexpr uint8_t kTempoLow = 0x53;
constexpr uint8_t kPress = 0x40;

void Command(int nCode) { Write({kStatus, kCommand, uint8_t(nCode)}); }
// An element's press and, at once, its release.
void Element(int nElement) { Write({kStatus, kCommand, uint8_t(kPress + nElement), kStatus, kCommand, uint8_t(nElement)}); }

}  // namespace

namespace api {
namespace chordVariation {

void tempoChange(int bpm) {
  const int nTempo = Limit(bpm, 30, 240);
  // A data byte holds seven bits, so the eighth goes into the command code: 200 is sent as low
  // part 72, then code 0x11; 120 as 120, then 0x10.
  const int nHigh = nTempo > 127 ? 1 : 0;
  Write({kStatus, kTempoLow, uint8_t(nTempo - 128 * nHigh), kStatus, kCommand, uint8_t(0x10 + nHigh)});
}

void styleSelect(int style) {
  const DWORD dwWidth = kRowWidth;
  const DWORD dwCount = rowCount();  // read under the lock the loaders write it under
  if (style < 0 || DWORD(style) >= dwCount) return;
  const DWORD dwRow = DWORD(style) / dwWidth;
  const DWORD dwColumn = DWORD(style) % dwWidth;
  if (dwRow > 0x7F || dwColumn > 0x7F) return;
  // The arranger takes the row from controller 0; 32 carries it as well.
  Write({kStatus, 0x00, uint8_t(dwRow), kStatus, 0x20, uint8_t(dwRow), 0xC5, uint8_t(dwColumn)});
}

void intro(int n) { Element(4 + Limit(n, 0, 1)); }
void variation(int n) { Element(Limit(n, 0, 3)); }
void fill(int n) {
  const int nFill = Limit(n, 0, 3);
  // Fills 0-1 use elements 6-7 and fills 2-3 use 13-14, as 8 to 11 are the endings, the break and
  // the count-in.
  Element(nFill < 2 ? 6 + nFill : 11 + nFill);
}
void end(int n) { Element(8 + Limit(n, 0, 1)); }
void breakCommand() { Element(10); }
void countIn() { Element(11); }
void function(int f) { Command(f == 0 ? 0x7F : 0x3F); }
// Only 1 switches on; any other value, even nonzero, sends the off code.
void bassInversion(int on) { Command(on == 1 ? 0x7D : 0x3D); }
void enableChordMemory() { Command(0x7E); }
void disableChordMemory() { Command(0x3E); }
void chordRecognition(int mode) { Command(0x50 + Limit(mode, 0, 3)); }
void inhibitArrangerProgram(int on) { Command(on == 1 ? 0x7A : 0x3A); }
void resetChordDetection() { Write({0xB0, 0x7B, 0x00}); }

}  // namespace chordVariation
}  // namespace api

void sendArrangerProgramSwitch(int on) { Command(on == 1 ? 0x79 : 0x39); }
