#pragma once
// The user-song list: recorded songs as "UserSong_<n>" files in the song folder, listed in the
// list file "name:path" a line, one entry current.
#include <atomic>
#include <mutex>
#include <string>

#include "app/sequencer/SequencerApi.h"

namespace api {
namespace sequencer {

struct SUserSongs {
  FileList list;
  int current = 0;
  std::string currentName, currentPath;
  // Set by the pages and the script, taken by a load: read and written without the lock.
  std::atomic<bool> loadAllowed{false};
  int nextNumber = 1;
};
// The list and the current song's fields are shared by the pages and the script: they change
// and are read under userSongsMutex (the list is rebuilt aside and swapped in).
SUserSongs& userSongs();
std::mutex& userSongsMutex();
// The list empty and nothing current, as at start (tests).
void resetUserSongs();
// A copy of entry index taken under the lock; false when there is none.
bool copySongInfo(int index, SeqFileListItem& out);

// The host form of a board path (the board root in front of an absolute path).
std::string hostPath(const char* path);

}  // namespace sequencer
}  // namespace api
