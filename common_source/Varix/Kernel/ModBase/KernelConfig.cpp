/*
 * Defines the built-in configuration as constant tables and makes a chosen configuration the
 * active one. Start-up code reads it through sm_poActive: CreateUserModules walks the module rows
 * and CLinkRTRouterTracks the track links. The tables refer to modules by instance name, so
 * renaming one means changing its connections and track links as well.
 */
#include "Varix/Kernel/ModBase/KernelConfig.h"

#include "Varix/Kernel/ModBase/ConfigManager.h"
#include "Varix/Kernel/ModBase/DeserializableTripletEmpty.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Modules/Arranger/ArrangerModuleParams.h"

// Borrowed, not owned: the configuration must outlive the kernel. KernelDestroy sets this back to
// null.
const SKernelConfig* SKernelConfig::sm_poActive = nullptr;

namespace {
// Factory parameters: fixed 32-byte text fields, as the modules read them.
const char kMidiInParam[3][32] = {"MIDIBufferRXDriver", "MIDIBufferTXDriver", "hw:1,0"};
const char kMidiOutParam[4][32] = {"MIDIBufferTXDriver", "", "", ""};
// The translator's record: wheel, sync-output driver, sync-input driver.
const char* const kGenManParam[3] = {"CommonWheel", "", ""};

// Row order counts. Modules are created from the top down, and
// CModuleRegistry::GetArrangerModuleTask finds its module by registry index, not by name. The null
// row ends the walk.
const SUserModuleDesc kUserModules[] = {
    {"MidiInModule", "MidiIn", kMidiInParam},
    {"MidiOutModule", "MidiOut", kMidiOutParam},
    {"ArrangerClass", "Arranger", &SArrangerModuleParams::sm_kBuiltIn},
    {"ChordRecClass", "ChordRec", "WHEEL=CommonWheel"},
    {"GenManV2Factory", "GenMan", kGenManParam},
    {nullptr, nullptr, nullptr},
};

// ChordOut appears in two rows, so one out-link feeds both Arranger and GenMan.
const SConnectionDesc kConnections[] = {
    {"GenMan", "RTEventRouter", "ToArrRTCmd", 0, "Arranger", "RealTimeCommands"},
    {"GenMan", "RTEventRouter", "ConfigIfc", 0, "ChordRec", "ChordRecTask"},
    {"Arranger", "SequenceHandler", "OutSignals", 0, "GenMan", "SignalsHandler"},
    {"Arranger", "SequenceHandler", "MetroOut", 0, "GenMan", "SignalsHandler"},
    {"ChordRec", "ChordRecTask", "ChordOut", 0, "Arranger", "RealTimeCommands"},
    {"ChordRec", "ChordRecTask", "ChordOut", 0, "GenMan", "SignalsHandler"},
    {nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

const BYTE kMidiInToChordRec[][2] = {{0, 0}};
const BYTE kMidiInToGenMan[][2] = {{5, 0}};
// The pair count in kRouterTrackLinks must match the rows here, which is 8 for this table. A
// larger count would make the linking loop read past the end.
const BYTE kArrangerToMidiOut[][2] = {{0, 9}, {1, 10}, {2, 8}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15}};
const BYTE kGenManToMidiOut[][2] = {{0, 5}};

const SRouterTrackLink kRouterTrackLinks[] = {
    {"MidiIn", "ChordRec", 1, kMidiInToChordRec, 1},
    {"MidiIn", "GenMan", 1, kMidiInToGenMan, 1},
    {"Arranger", "MidiOut", 8, kArrangerToMidiOut, 1},
    {"GenMan", "MidiOut", 1, kGenManToMidiOut, 1},
    {nullptr, nullptr, 0, nullptr, 0},
};

const SSeqWheelDesc kWheels[] = {{"CommonWheel", 1}, {nullptr, 0}};
const SSeqTimerConfig kSeqTimer = {0, 30, 250, kWheels};

const char* const kBuiltInOptions[] = {
    "RTRouterMTEvalStrat=DrumModeAndProgramDepending",
    "RTRouterLTEvalStrat=AlwaysEnabled",
    "AllowLoopFillOnVarDoubleClick=Yes",
    "SimulatedBankFormat=U:\\Q305B\\STD\\TGL\\BANK%02d.BIN",
    "SimulatedBankSize05=0x8000000",
    "DEBUG=ON",
    nullptr,
};

// Entries 1, 3, 5, 6 and 7 are read by nothing.
const void* const kEmptyTable[1] = {nullptr};
const CDeserializableTripletEmpty kTripletEmpty;

// Entries are found by position, so an unused one still needs its placeholder to keep those behind
// it in place.
const SKernelConfig kBuiltIn = {{kUserModules, kEmptyTable, kConnections, kEmptyTable, kRouterTrackLinks, kEmptyTable,
                                 kEmptyTable, kEmptyTable, &kTripletEmpty, &kSeqTimer, nullptr, kBuiltInOptions}};
}  // namespace

const SKernelConfig& SKernelConfig::BuiltIn() { return kBuiltIn; }

// Call this between KernelCreate and KernelDestroy, while the config manager exists. Each call
// with bWithDelegates set creates a fresh set of delegates, so set it once per kernel.
void SKernelConfig::ApplyToKernel(bool bWithDelegates) const {
  CConfigManager* poManager = CKernel::GetConfigManager();
  VARIX_ASSERT(poManager);
  sm_poActive = this;
  if (bWithDelegates) poManager->RegisterDelegates();
}
