/*
 * Plays a USB stick from a folder on disk. A request for a folder waits under a lock until poll
 * takes it over, rebuilds the list and posts the new state. The size, selection, name and open
 * calls then work on that list without a lock, which is why they belong to the thread that polls.
 */
#include "support/app/UsbMediaStandIn.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "app/sequencer/SequencerApi.h"
#include "audio/player/AudioPlayer.h"
#include "services/UsbMedia.h"
#include "ui/core/PostMessage.h"

namespace m52600 {
namespace ui {
namespace {

// The three audio types must stay consecutive, with WAV lowest and MP3 highest: openCurrent tests
// for them as a range.
constexpr int kTypeNone = -1, kTypeSmf = 1, kTypeWav = 2, kTypeAiff = 3, kTypeMp3 = 4;

struct UsbFile {
  std::string name, path;
  int type;
};

std::mutex g_folderLock;
std::string g_requestedFolder;
bool g_changeRequested = false;

// The UI thread's.
bool g_mounted = false;
std::vector<UsbFile> g_files;
UsbFile g_current{"", "", kTypeNone};

int typeOfName(const std::string& name, std::string& stem) {
  const size_t dot = name.rfind('.');
  // The last dot counts: "Take.1.MID" gives the stem "Take.1" and the extension "mid". A name
  // whose only dot comes first, such as ".mp3", has no stem and is not listed.
  if (dot == std::string::npos || dot == 0) return kTypeNone;
  std::string extension = name.substr(dot + 1);
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  stem = name.substr(0, dot);
  if (extension == "mid" || extension == "midi" || extension == "smf") return kTypeSmf;
  if (extension == "wav") return kTypeWav;
  if (extension == "aif" || extension == "aiff") return kTypeAiff;
  if (extension == "mp3") return kTypeMp3;
  return kTypeNone;
}

std::vector<UsbFile> listFolder(const std::string& folder) {
  std::vector<UsbFile> files;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list, and poll still reports the stick as
  // plugged in.
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    std::string stem;
    const int type = typeOfName(name, stem);
    if (type == kTypeNone) continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    // Leaves out a folder that is named like a song. stat follows links, so a link to a regular
    // file is listed.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({stem, path, type});
  }
  ::closedir(dir);
  // readdir promises no order, and songs are chosen by index, so the list is sorted. The
  // comparison is by bytes: "B.mid" comes before "a.mid".
  std::sort(files.begin(), files.end(), [](const UsbFile& a, const UsbFile& b) { return a.path < b.path; });
  return files;
}

// Returns true when it took a request. Of several requests between two polls just the last folder
// counts, and choosing the same folder again is still a change.
bool poll() {
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (!g_changeRequested) return false;
    g_changeRequested = false;
    // Copied so that the lock is free again before the disk is read and other parts are called.
    folder = g_requestedFolder;
  }
  g_files.clear();
  g_current = {"", "", kTypeNone};
  pageFunctions().stopSongPlayback();
  g_mounted = !folder.empty();
  if (g_mounted) g_files = listFolder(folder);
  // Posted after the list is filled, so whoever handles the message finds the new files.
  postUsbMediaState(g_mounted ? 1 : 0);
  return true;
}

int fileListSize() { return int(g_files.size()); }

bool setCurrent(int index) {
  // A refused index leaves the current song as it was.
  if (!g_mounted || index < 0 || index >= fileListSize()) return false;
  g_current = g_files[size_t(index)];
  return true;
}

int openCurrent() {
  if (g_current.type == kTypeSmf) return api::sequencer::loadSmf(g_current.path.c_str());
  if (g_current.type >= kTypeWav && g_current.type <= kTypeMp3)
    return api::audioPlayer::openFile(g_current.path.c_str());
  return 0;
}

}  // namespace

UsbMediaCalls usbMediaStandIns() {
  UsbMediaCalls t{};
  t.pollUsbMediaConnection = &poll;
  // The state as the USB media service keeps it (no stick: not ready).
  t.getUsbMediaState = &api::usbMedia::getUsbMediaState;
  t.getFileListSize = &fileListSize;
  t.setCurrentSong = &setCurrent;
  // The pointer leads into g_current and holds only until the song is changed or cleared by a
  // selection, a poll or a reset.
  t.getCurrentSongName = [] { return g_current.name.c_str(); };
  t.getCurrentSongType = [] { return g_current.type; };
  t.openCurrentSong = &openCurrent;
  return t;
}

void setUsbStandInFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_folderLock);
  g_requestedFolder = folder;
  g_changeRequested = true;
}

// Also drops a request still waiting, so the next poll returns false. Unlike choosing an empty
// folder, this stops no playback and posts no message.
void resetUsbMediaStandIn() {
  {
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_requestedFolder.clear();
    g_changeRequested = false;
  }
  g_mounted = false;
  g_files.clear();
  g_current = {"", "", kTypeNone};
}

}  // namespace ui
}  // namespace m52600
