/*
 * Does the index arithmetic for one song list made of demo, user and USB songs in that order, and
 * holds the current song's index and name. The arithmetic works only on the counts passed in; an
 * index of -1 means no song.
 */
#include "ui/SongList.h"

namespace m52600 {
namespace ui {
namespace {
int g_currentIndex = -1;
std::string g_currentName;
}  // namespace

SongCategory categoryOf(int index, const SongListCounts& counts) {
  if (index < counts.demo) return SongCategory_Demo;
  if (index < counts.userEnd()) return SongCategory_User;
  return SongCategory_Usb;
}

int categoryStart(SongCategory category, const SongListCounts& counts) {
  switch (category) {
    case SongCategory_Demo: return 0;
    case SongCategory_User: return counts.demo;
    default: return counts.userEnd();
  }
}

// With 3 demo, 4 user and 2 USB songs, up from 4 gives 7, down from 4 gives 3, and down from 0
// wraps to 8 and lands on 7, the first USB song. An empty list gives -1.
int categoryJump(int index, int direction, const SongListCounts& counts) {
  const int total = counts.total();
  if (total <= 0) return -1;
  int next = direction > 0 ? index + 1 : index - 1;
  if (next >= total) next = 0;
  else if (next < 0) next = total - 1;
  if (next == 0 || next == counts.demo || next == counts.userEnd()) return next;
  const SongCategory category = categoryOf(next, counts);
  if (direction <= 0) return categoryStart(category, counts);
  switch (category) {
    case SongCategory_Demo: return counts.demo < total ? counts.demo : 0;
    case SongCategory_User: return counts.userEnd() < total ? counts.userEnd() : 0;
    default: return 0;
  }
}

// Numbers start at 1 in each category: with 3 demo and 4 user songs, index 8 becomes 9, then 6,
// then 2.
SongNumber songNumberOf(int index, bool usbAudio, const SongListCounts& counts) {
  SongNumber n{index + 1, 0};
  if (n.number > counts.demo) {
    n.number -= counts.demo;
    n.kind = 1;
    if (n.number > counts.user) {
      n.number -= counts.user;
      n.kind = usbAudio ? 3 : 2;
    }
  }
  return n;
}

int currentSongIndex() { return g_currentIndex; }
const std::string& currentSongName() { return g_currentName; }

void setCurrentSong(int index, const std::string& name) {
  g_currentIndex = index < 0 ? -1 : index;
  g_currentName = g_currentIndex < 0 ? std::string() : name;
}

void forgetCurrentSong() {
  g_currentIndex = -1;
  g_currentName.clear();
}

}  // namespace ui
}  // namespace m52600
