#pragma once
// The ensemble harmony generator: harmony notes under (or around) the melody that the player
// plays in the upper part, from the chord that chord recognition reports. Its notes go to the
// hub as Source_Ensemble. One lock is held across each operation, its output included, so the
// key-scanner, MIDI-input, UI and script threads never interleave inside one.
#include <cstdint>

#include "app/hub/ChordData.h"

namespace app {
namespace hub {

constexpr int kEnsembleSoundingMax = 8;

void ensembleInitialize();
void ensembleSetSwitch(int nOn);
void ensembleSetType(int nType);
void ensembleSetSplit(int nKey);
void ensembleSetDynamics(int nDynamics);
// status without channel: 0x90 or 0x80.
void ensembleNoteEvent(int nStatus, int nChannel, int nNote, int nVelocity);
void ensembleChordChange(const application::chord::EnsembleChord& rkChord);
// The harmony notes sounding now (tests and the stress check).
int ensembleSoundingCount();

}  // namespace hub
}  // namespace app
