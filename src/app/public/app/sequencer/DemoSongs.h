#pragma once
// The factory demo songs, listed in "/home/root/tmp/demoSongList.csv" ("name:path" a line),
// and the demo-mode flag that keeps the keyboard and external MIDI out while a demo plays.
#include <string>
#include <vector>

struct DemoSong {
  std::string name;
  std::string path;
};

constexpr const char* kDemoSongListFile = "/home/root/tmp/demoSongList.csv";

// Selected index 0, then readDemoSongList.
void loadDemoSongList();
// A line without a path (blank or one field) is passed over with a diagnostic; of more fields
// the first two count. A path that cannot be opened, or that leads out of the preset folder
// (a relative one starts there), leaves the list empty and not loaded.
void readDemoSongList();
bool isDemoSongListLoaded();
int getDemoSongCount();
int getDemoSongIndex();
// The caller keeps the index below the count; "" when there is none.
std::string getDemoSongName();
const std::vector<DemoSong>& demoSongList();
void requestDemoSong(int n);
// Loads and locates the requested song, sounds off on the sequencer parts; 0, or the loader's
// error (-2 for a path now refused; the request is consumed either way); 1 when nothing was
// requested.
int startRequestedDemoSong();
void enterDemoMode();
void leaveDemoMode();
bool isDemoMode();
