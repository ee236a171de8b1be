// api::sequencer's transport, recording, tempo and file functions, and the engine's hooks.
#include "app/sequencer/SequencerApi.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "Utility/PathRule.h"
#include "app/BoardRoot.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/sequencer/SongSequencer.h"
#include "app/sequencer/UserSongs.h"

namespace api {
namespace sequencer {

namespace {
app::sequencer::SongSequencer& seq() { return app::sequencer::songSequencer(); }

constexpr int kMaxLoopLength = 9;

template <class Each>
void forChannels(uint16_t tracks, Each&& fnEach) {
  for (int c = 0; c < 16; ++c)
    if (tracks & (1u << c)) fnEach(c);
}

// A recording starts once the last take is finished: a stop that saved nothing (a full song
// list) could be followed by the next start before the pump's tick, and that take would then
// stay unfinished through the new one, every save meanwhile waiting for it in vain.
bool TakeFinished() {
  if (seq().awaitTake()) return true;
  std::printf("[Seq] recording not started: the last take is still being finished\n");
  return false;
}

}  // namespace

// Absolute board paths live under the board root on the host.
std::string hostPath(const char* path) {
  if (!path) return std::string();
  return path[0] == '/' ? app::boardPath(path) : std::string(path);
}

namespace {
// Paths from the script and the song list: a relative one from the working directory (the
// data folder). Songs load from the data folder (the recorded and the demo songs are in it)
// or the stick, and are saved into the song folder or onto the stick.
bool resolveSongPath(const char* path, bool forSaving, std::string& host) {
  const PathScope scope{app::boardRoot(), kBoardDataFolder,
                        {forSaving ? kBoardSongFolder : kBoardDataFolder, kBoardStickFolder},
                        forSaving ? "[Seq] save:" : "[Seq] load:"};
  ResolvedPath resolved;
  if (!resolveInScope(path, scope, resolved)) return false;
  host = resolved.host;
  return true;
}
}  // namespace

int loadSmf(const char* path) {
  if (!path || !userSongs().loadAllowed.load()) return 0;
  std::string host;
  if (!resolveSongPath(path, false, host)) return -2;
  const int n = seq().loadSmf(host.c_str());
  if (n == 0) {
    seq().locate(0);
    userSongs().loadAllowed.store(false);
  }
  return n;
}

int saveSmf(const char* path) {
  if (!path) return -22;
  std::string host;
  if (!resolveSongPath(path, true, host)) return -EACCES;
  return seq().saveSmf(host.c_str());
}

void prepareLoadSmf() { userSongs().loadAllowed.store(true); }

void start() { seq().start(); }
void locate() { seq().locate(0); }
void pause() { seq().pause(); }
void stop() { seq().stop(); }
void clearSong() { seq().clearSong(); }
void fastForward() { seq().fastForward(); }
void rewind() { seq().rewind(); }
void goToTop() { seq().goToTop(); }
void startLoop() { seq().startLoop(); }
void stopLoop() { seq().stopLoop(); }
void setLoopLength(int n) { seq().setLoopLength(n < kMaxLoopLength ? n : kMaxLoopLength); }
int getLoopLength() { return seq().loopLength(); }
int getMaxLoopLength() { return kMaxLoopLength; }
void advanceLoopLength(int d) {
  const long long nWide = (long long)seq().loopLength() + d;  // no overflow at the int limits
  seq().setLoopLength(int(nWide < 0 ? 0 : nWide > kMaxLoopLength ? kMaxLoopLength : nWide));
}
int getLoopEnabled() { return seq().isLoopEnabled(); }
void markA() { seq().markA(); }
void markB() { seq().markB(); }
void startAbLoop() { seq().startAbLoop(); }
void stopAbLoop() { seq().stopLoop(); }
int isRecording() { return (seq().status() & app::sequencer::Status_Recording) ? 1 : 0; }
int isPlaying() { return (seq().status() & app::sequencer::Status_Playing) ? 1 : 0; }

void rec(uint16_t tracks) {
  if (!TakeFinished()) return;
  seq().prepareRecord(0, false);
  forChannels(tracks, [](int c) { seq().setTrackRecordMode(c, 1); });
  seq().armRecord();
}

void recAll() {
  if (!TakeFinished()) return;
  seq().prepareRecord(0, app::sequencer::sequencerPeers().isSongTransportPlaying());
  seq().setAllTrackRecordModes(1);
  seq().emitPartSetup();
}

void recstop(uint16_t tracks) {
  seq().requestRecordStop();
  forChannels(tracks, [](int c) { seq().setTrackRecordMode(c, 2); });
  const std::string path = getCurrentSeqSongPath();
  if (!path.empty()) saveSmf(path.c_str());
}

void recstopAll() {
  seq().requestRecordStop();
  seq().setAllTrackRecordModes(2);
  saveRawSequence(true);
}

void eraseStart(uint16_t tracks) {
  seq().setEditTrack(0x20);
  for (int c = 0; c < 16; ++c) {
    if (tracks & (1u << c)) seq().markEditTrack(c);
    else seq().unmarkEditTrack(c);
  }
  seq().requestPunchIn();
}
void eraseStop() { seq().requestPunchOut(); }

void overdubStart(uint16_t tracks) {
  seq().setEditTrack(0x80);
  forChannels(tracks, [](int c) { seq().markEditTrack(c); });
  seq().requestPunchIn();
}
void overdubStop() { seq().requestPunchOut(); }

void eventFromMidiIn(uint8_t* const bytes, size_t const length) {
  if (!bytes) return;
  if (length == 2) seq().recordMidiIn(bytes[0], bytes[1], 0);
  else if (length == 3) seq().recordMidiIn(bytes[0], bytes[1], bytes[2]);
}

void saveStyleSounds() { seq().emitStyleSounds(); }
void flushMidiBuffer() { seq().flushMidiBuffer(); }

void setSeqtempo(int tempo) { seq().setTempo(tempo); }
void requestRecTempo() { seq().requestRecordTempo(); }
void setSeqTimeSignature(int numerator, int denominatorExp) {
  const int denominator = denominatorExp >= 0 && denominatorExp < 31 ? 1 << denominatorExp : 0;
  seq().setTimeSignature(numerator, denominator);
}
int getNumBeats() { return seq().numerator(); }
int getBeatNote() { return seq().denominator(); }
void useManualTempo() { seq().useManualTempo(); }
void tellArrangerBeatPosition(int beat, int denominatorExp) { seq().tellArrangerBeatPosition(beat, denominatorExp); }

}  // namespace sequencer
}  // namespace api

int songSequencerSetTempo(int nBpm) { return app::sequencer::songSequencer().setTempo(nBpm); }
void notifySongPosition(int, int, int, int, int) {}
