#pragma once
// The user-song list: recorded songs as "UserSong_<n>" files in the song folder, listed in the
// list file "name:path" a line, one entry current.
#include <string>

#include "app/sequencer/SequencerApi.h"

namespace api {
namespace sequencer {

struct SUserSongs {
  FileList list;
  int current = 0;
  std::string currentName, currentPath;
  bool loadAllowed = false;
  int nextNumber = 1;
};
SUserSongs& userSongs();

// The host form of a board path (the board root in front of an absolute path).
std::string hostPath(const char* path);

}  // namespace sequencer
}  // namespace api
