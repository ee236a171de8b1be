#pragma once
// api::sequencer: the song sequencer's face to the pages and the shell script. Each function
// forwards to the global SongSequencer or works on the user-song list; they run on the
// caller's thread: the transport and recorder calls take the sequencer's locks and mostly leave
// a request for the pump's next tick (SongSequencer.h); the user-song list and its file are
// under a mutex of their own. Loading and saving read and write files: the engine pump calls
// only setSeqTimeSignature and tellArrangerBeatPosition (from the kernel's callbacks), the
// audio thread nothing. Channel bit sets select MIDI channel i with bit i.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace api {
namespace sequencer {

struct SeqFileListItem {
  std::string fileName;
  std::string filePath;
};
using FileList = std::vector<SeqFileListItem>;

// Files. A path from the script or the song list is resolved by the path rule (a relative one
// from the working directory): songs load from the data folder "/home/root/tmp/" or the stick,
// and are saved into the song folder or onto the stick; any other path is refused ("[Seq] ...").
int loadSmf(const char* path);  // 0 when no load is allowed; else 0, -2 (also refused) or -22
// 0, -EACCES when the path is refused, or a negative errno value when the file could not be written.
int saveSmf(const char* path);
void prepareLoadSmf();

// Transport.
void start();
void locate();
void pause();
void stop();
void clearSong();
void fastForward();
void rewind();
void goToTop();
void startLoop();
void stopLoop();
void setLoopLength(int n);
int getLoopLength();
int getMaxLoopLength();
void advanceLoopLength(int d);
int getLoopEnabled();
void markA();
void markB();
void startAbLoop();
void stopAbLoop();
int isRecording();
int isPlaying();

// Recording.
void rec(uint16_t tracks);
void recAll();
void recstop(uint16_t tracks);
void recstopAll();
void eraseStart(uint16_t tracks);
void eraseStop();
void overdubStart(uint16_t tracks);
void overdubStop();
void eventFromMidiIn(uint8_t* const bytes, size_t const length);
void saveStyleSounds();
void flushMidiBuffer();

// Tempo and time signature.
void setSeqtempo(int tempo);
void requestRecTempo();
void setSeqTimeSignature(int numerator, int denominatorExp);
int getNumBeats();
int getBeatNote();
void useManualTempo();
void tellArrangerBeatPosition(int beat, int denominatorExp);

// User songs.
void initializeSeqFolder();
void rebuildSongList();
int getSeqFileList();
int getSeqFileListSize();
SeqFileListItem* getSongInfo(int index);
int setCurrentSeqSongNumber(int index);
int getCurrentSeqSongNumber();
std::string getCurrentSeqSongName();
std::string getCurrentSeqSongPath();
bool isUserSongMax();
void deleteSong(int index);
// 0; 228 when a new song is asked for and the list is full; a negative errno value when the
// file could not be written (nothing listed).
int saveRawSequence(bool asNew);

// The folder and the list file on the board; the host prefixes the folder with the board
// root, the list file is relative to the working directory.
constexpr const char* kSongFolder = "/home/root/tmp/rec/";
constexpr const char* kSongListFile = "./recordedFiles.csv";
constexpr int kMaxUserSongs = 999;
constexpr int kListFull = 228;
// The next song number (tests).
int nextSongNumber();

}  // namespace sequencer
}  // namespace api

// Engine hooks: the kernel's and the arranger's tempo, and the song position (unused).
int songSequencerSetTempo(int nBpm);
void notifySongPosition(int nMeasure, int nBeat, int nTick, int nNumerator, int nDenomExp);
