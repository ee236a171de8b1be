#pragma once
// The song page's combined song list: the demo songs, the user songs recorded on the
// instrument and the files found on USB media, one index over all three (demo songs first).
// The current song's index and a copy of its name live here, so that neither a later
// selection in the song sequencer nor a rebuilt USB list changes what the page shows.
// UI thread.
#include <string>

namespace m52600 {
namespace ui {

enum SongCategory : int { SongCategory_Demo = 0, SongCategory_User = 1, SongCategory_Usb = 2 };
enum SongKind : int { SongKind_MidiReady = 0, SongKind_Audio = 1, SongKind_Failed = 2 };

// The sizes of the three parts of the list.
struct SongListCounts {
  int demo, user, usb;
  int total() const { return demo + user + usb; }
  int userEnd() const { return demo + user; }
};

// The category of a combined index (the USB files for everything from the user songs' end).
SongCategory categoryOf(int index, const SongListCounts& counts);
// The first index of a category.
int categoryStart(SongCategory category, const SongListCounts& counts);
// One step up or down the list (wrapping once over it); a step that leaves the first song of
// a category lands on the first song of the next category (up) or of its own (down). -1 for
// an empty list.
int categoryJump(int index, int direction, const SongListCounts& counts);

// The song number and its display kind: 0 a demo song (D and two digits), 1 a user song
// (three digits), 2 an SMF and 3 an audio file on USB media (M and two digits).
struct SongNumber {
  int number, kind;
};
SongNumber songNumberOf(int index, bool usbAudio, const SongListCounts& counts);

// The current song: -1 and an empty name when none.
int currentSongIndex();
const std::string& currentSongName();
void setCurrentSong(int index, const std::string& name);
void forgetCurrentSong();

}  // namespace ui
}  // namespace m52600
