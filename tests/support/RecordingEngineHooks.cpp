/*
 * Supplies the functions behind the engine's hook table and installs them during static
 * initialisation. The application calls among them go through Record, which keeps text only while
 * g_nRecorders is not zero, whereas tempo and meter are updated regardless. UI posts take another
 * path, to the root that registered itself last.
 */
#include "support/RecordingEngineHooks.h"

namespace test {
namespace {

int g_nRecorders = 0;
int g_nSongTempo = 120;
int g_nBeatsPerMeasure = 4;
RecordingUiRoot* g_poUiRoot = nullptr;

void Record(const char* pszName, int nFirst, int nSecond) {
  // Tested before any string is built, which is what keeps unrecorded calls free of allocations.
  if (g_nRecorders == 0) return;
  RecordingEngineHooks::Calls().push_back(std::string(pszName) + "(" + std::to_string(nFirst) + "," +
                                          std::to_string(nSecond) + ")");
}

void LevelHook(DWORD, DWORD) {}
void Sleep(int) {}
// Drivers of the application's names that carry nothing.
void RegisterPortDrivers(IDriverRegistry& roRegistry) {
  Record("RegisterMIDIDrivers", 0, 0);
  roRegistry.RegisterDriver(new IDriver("MIDIRXDriver"));
  roRegistry.RegisterDriver(new IDriver("MIDITXDriver"));
}
int SetTempo(int nBpm) {
  Record("songSequencerSetTempo", nBpm, 0);
  // The log shows the tempo as given and the limited value is kept: 300 is logged as 300 but
  // stored as 240, and 20 is stored as 30.
  g_nSongTempo = nBpm < 30 ? 30 : nBpm > 240 ? 240 : nBpm;
  return 0;
}
void SongPosition(int nMeasure, int nBeat, int, int, int) { Record("notifySongPosition", nMeasure, nBeat); }
void MarkStyleChanging() { Record("markStyleChanging", 0, 0); }
void SetBeatsPerMeasure(int nNumerator) {
  Record("setBeatsPerMeasure", nNumerator, 0);
  // A value out of range is logged but leaves the old one: after 4, a 12 still gives 4.
  if (nNumerator >= 1 && nNumerator <= 9) g_nBeatsPerMeasure = nNumerator;
}
void TimeSignature(int nNumerator, int nDenomExp) {
  Record("notifyTimeSignature", nNumerator, nDenomExp);
  // Makes two log entries for one hook call, for example notifyTimeSignature(3,2) and then
  // setBeatsPerMeasure(3,0).
  SetBeatsPerMeasure(nNumerator);
}
void SeqTimeSignature(int nNumerator, int nDenomExp) { Record("setSeqTimeSignature", nNumerator, nDenomExp); }
void FollowTimeSig(int nNumerator, int nDenomExp) { Record("followToStyleTimeSig", nNumerator, nDenomExp); }
void Restart() { Record("restart", 0, 0); }
void UpdateStyleData() { Record("updateStyleData", 0, 0); }
int SyncBeat() {
  Record("beatClockSyncToArrangerBeat", 0, 0);
  return 0;
}
void BeatPosition(int nBeat, int nDenomExp) { Record("tellArrangerBeatPosition", nBeat, nDenomExp); }
void Post(const ui_core::QueueEntry& roEntry) {
  if (g_poUiRoot && g_poUiRoot->m_bReady) g_poUiRoot->m_vEntries.push_back(roEntry);
}

// Filled by position, so the order must follow SEngineHooks. Several entries take the same two
// ints, and swapping those would still compile.
const SEngineHooks kRecording = {
    &LevelHook,     &LevelHook,          &Sleep,           &RegisterPortDrivers, &SetTempo,      &SongPosition,
    &MarkStyleChanging, &TimeSignature,  &SeqTimeSignature, &SetBeatsPerMeasure, &FollowTimeSig, &Restart,
    &UpdateStyleData, &SyncBeat,         &BeatPosition,    &Post,
};

// The comma expression exists for its side effect: initialising this constant runs Install before
// main.
const bool g_bInstalled = (RecordingEngineHooks::Install(), true);

}  // namespace

const SEngineHooks& RecordingEngineHooks::Table() { return kRecording; }
void RecordingEngineHooks::Install() { CEngineHooks::Install(kRecording); }

std::vector<std::string>& RecordingEngineHooks::Calls() {
  static std::vector<std::string> s_vCalls;
  return s_vCalls;
}

bool RecordingEngineHooks::IsRecording() { return g_nRecorders != 0; }

RecordingEngineCalls::RecordingEngineCalls() {
  RecordingEngineHooks::Calls().clear();
  // A count, not a flag, so recording goes on until the last of several recorders is gone; each
  // new one empties the shared list.
  ++g_nRecorders;
}
RecordingEngineCalls::~RecordingEngineCalls() { --g_nRecorders; }

int RecordingEngineHooks::SongTempo() { return g_nSongTempo; }
int RecordingEngineHooks::BeatsPerMeasure() { return g_nBeatsPerMeasure; }

RecordingUiRoot::RecordingUiRoot() { g_poUiRoot = this; }
RecordingUiRoot::~RecordingUiRoot() {
  // A root built later may have taken over, and it must keep receiving when the older one goes.
  if (g_poUiRoot == this) g_poUiRoot = nullptr;
}

}  // namespace test
