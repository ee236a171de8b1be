#pragma once
// The song page (page 1): plays the demo songs, the user songs recorded on the instrument and
// the files on USB media through one combined song list (SongList.h), keeps the song's own
// mixer apart from the style mixer, moves the keyboard parts to their song channels while an
// SMF plays, and drives the song transport (SongTransport.h) with the style-control switches.
// UI thread, apart from the part-channel mode (any thread).
#include "ui/PerformancePage.h"
#include "ui/SongList.h"

namespace app {
struct CorePeers;
}
namespace m52600 {
namespace ui {

enum PartChannelMode : int {
  PartChannel_Normal = 0,
  PartChannel_Song = 1,  // the keyboard parts on their song channels, the file's 16 stay free
  PartChannel_NotSet = 2,
};

// The combined song list.
SongListCounts songListCounts();
int totalSongCount();
int demoSongCount();
int userSongCount();
int userSongListEnd();
int firstSongIndex();  // -1 when the list is empty
int songCategory();
bool isUserSongSelected();
bool isCurrentSongOnUsbMedia();
bool isCurrentSongReadyMidi();
int songNumberInCategory();
int categorySongMax();
const char* currentSongDisplayName();  // "Song not found" when none
int currentSongKind();
bool selectSong(int index);
void selectSongByNumber(int n);
void deleteCurrentUserSong();
int loadCurrentSong();

int partChannelMode();
void setPartChannelMode(int mode);

// The audio-file player sets it when a file ends (audio thread).
void setSongNeedsLoad(bool needsLoad);
bool songNeedsLoad();

void showCurrentSong();
void showSelectedSong(int index);
void showSongFields();

// The song mixer: the song level (AppState), the levels of song parts 4..7 and the mutes of
// Drum, Percussion, Bass and Others.
void resetSongMixer();
void resetSongTrackMixer();
void adjustSongLevel(int delta);
void adjustSongPartLevel(int part, int delta);
void toggleSongPartMute(int part);
int songPartLevel(int part);
bool songPartMute(int part);

class SongPage : public PerformancePage {
 public:
  SongPage();
  ~SongPage() override;

  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;
  void onBarHead(int source, int value) override;
  void onBeat(int source, int value) override;
  void onPlaybackEnded() override;
  void onUsbMediaState(int state) override;

 private:
  void press(int id);
  void release(int id);
  void repeat(int id);
  void pressTransport(int id);
  bool dialModifiers(int delta);
};

// Fills the application core's peers with the song page's answers (the song mixer's reset, the
// song running, the audio file busy); the composition root installs them.
void addSongPageEntries(app::CorePeers& rPeers);
// The song list's selection, the part-channel mode and the mixer back to their start (tests).
void resetSongPage();

}  // namespace ui
}  // namespace m52600
