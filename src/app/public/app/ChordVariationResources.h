#pragma once
// The chord-variation resource table: the arrangement data of every style, loaded from the
// chord-variation files at start-up and handed to the engine when the engine pump starts it.
//
// A chord-variation file is a chunk file: an "info" chunk of 24-byte entries (bytes 4-7 the
// payload length, little-endian; bytes 8-23 a block kept with the row, the style's name) and
// a "data" chunk with the payloads back to back. A resource is addressed as row * 16 + column.
#include "Varix/Interfaces/TMI/EngineStartParams.h"
#include "Varix/Interfaces/TMI/ResEntry.h"

// One row of the table, in the form the engine reads it.
typedef ResManAdapter::SResEntry ChordVariationResource;

// The table as the engine's start takes it: the array and the rows loaded.
// Written under the arranger command lock; readers on other threads take it too.
extern SEngineStartParams chordVariationResources;

namespace api {
namespace chordVariation {

constexpr DWORD kRowWidth = 16;
constexpr DWORD kInfoEntrySize = 24;
constexpr DWORD kInfoBlockSize = 16;
constexpr DWORD kMaxRows = 128 * kRowWidth;  // bank select and program change address 128 x 16

// Starts the engine with the table (the whole array, the rows loaded), no change meanwhile.
void startEngine(void (*pfnStart)(const SEngineStartParams&));
// The number of rows loaded (under the arranger command lock).
DWORD rowCount();

// Empties the table: no rows, row width 16. Frees what earlier appends loaded.
void initializeChordVariation();
// Appends the rows of one file after those already there. Returns the number of rows added;
// a file that cannot be read, lacks its chunks or is cut short adds the whole entries it
// holds (possibly none) and prints why; rows past the table's room are not added.
int appendChordVariationResource(const char* pszPath);

}  // namespace chordVariation
}  // namespace api
