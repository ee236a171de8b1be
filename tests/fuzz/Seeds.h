#pragma once
// Seed inputs of each fuzz harness, made by the fixture builders: the replay tests run them,
// and mkfuzzseeds writes them as the starting corpus of a fuzz run.
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

typedef std::vector<uint8_t> TInput;

// The harness names are those of the sources: FuzzMidiIn, FuzzStyle, FuzzChoVarFile, FuzzPool, FuzzPresetFile, FuzzSmfFile,
// FuzzSettingsFile, FuzzSetListFile, FuzzUpdateFile, FuzzScriptArgs, FuzzSoundData, FuzzFxVariationFile.
std::vector<TInput> SeedsFor(const std::string& rkHarness);

}  // namespace fuzz
