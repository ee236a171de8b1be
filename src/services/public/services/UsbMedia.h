#pragma once
// USB media: the system's side of the stick that the board's mount handling mounts. While a
// stick is mounted the board writes "/home/root/tmp/usbdev" (its device), then
// "/home/root/tmp/supportedFiles.csv" (the playable files, by "/usr/sbin/MakeFileList.sh") and
// last "/home/root/tmp/mountpoint" (where it is mounted); the mount-point file exists exactly
// while a stick is mounted.
//
// The UI thread (front controllers, media pages, song page) and the script thread call these
// alike: one mutex guards the file list, the current song and the cached texts, and texts are
// copied out under it (the const char* results point into a copy of the calling thread's own,
// valid until that thread's next such call). One media operation runs at a time; another
// one meanwhile gets -11. They run shell commands and file copies and so block for as long
// as these take: the engine pump and the audio thread never call them.
//
// The device and the mount point are read fresh from their files for every command, and used
// only when the device is an absolute path of A-Z a-z 0-9 . _ / - without "..", naming an
// existing entry of /dev that is not the internal flash (mmcblk*) nor the root file system's
// device, and the mount point an existing absolute folder; otherwise -22 and nothing runs.
// Every word reaches the shell quoted. Copies run in-process.
//
// Paths (the path rule, Utility/PathRule.h): the mount point must lie inside "/home/root/usb";
// a file of the stick's list opens only when it lies on the mounted stick, and a song exports
// only from the song folder; the model folders are made and written beneath "/home/root/usb"
// without following a link. When a stick appears, the temporary files that a killed write left
// on it (on its top and in the model folders) are removed.
//
// The state these functions keep is one object's, CUsbMedia (UsbMediaObject.h).
#include <string>
#include <vector>

namespace api {
namespace usbMedia {

enum UsbMediaState : int {
  UsbMediaNone = 0,
  UsbMediaBusy = 1,
  UsbMediaReady = 2,
  UsbMediaUnmounted = 3,
  NumOfUsbMediaState = 4,
};

enum FileType : int {
  FileTypeNone = -1,
  FileTypeAll = 0,
  FileTypeSmf = 1,
  FileTypeWav = 2,
  FileTypeAiff = 3,
  FileTypeMp3 = 4,
  NumOfFileType = 5,
};

struct UsbMediaFile {
  std::string name;
  std::string path;  // a board path
  int type = FileTypeNone;
};

int getUsbMediaState();
// The watch, on every UI tick: every 20th call looks at the mount-point file; true when the
// state changed (the UI is then told with a USB media message).
bool pollUsbMediaConnection();
// Rebuilds the list from the supported-file list; always true.
bool updateFileList();
int getFileListSize();
bool setCurrentSong(int index);
int getCurrentSongIndex();
const unsigned char* getCurrentSongName();
int getCurrentSongType();
int openCurrentSong();
// The first line of the mount-point and device files, read at each call: null unless ready
// or unmounted; a file that cannot be read gives the text last read ("" before any).
const char* getMountPoint();
const char* getUsbDev();
int unmount();
int format();
int remount();
int createDefaultDirectories();
int exportInternalSongToSmf(int index);
bool writeReadTest();

// Copies taken under the lock.
std::vector<UsbMediaFile> fileList();
bool fileAt(int index, UsbMediaFile& file);
std::string currentSongName();

// The media pages' operations: the pre-checks give the code to show (0 to go on), the run
// steps the operation's result.
int checkSetListBackUp();
int checkSetListRestore();
int checkSongConvert();
int checkMediaFormat();
int runSetListBackUp();
int runSetListRestore();
int runSongConvertCurrent();
int runSongConvertAll();
int runMediaFormat();

// The pre-check itself: None -2, Busy -11, Ready 0, Unmounted (and any other) -5.
int mediaPreCheck();

// Holds the one media operation (other callers get -11 meanwhile); the system update uses it.
class MediaOperation {
 public:
  MediaOperation();
  ~MediaOperation();
  MediaOperation(const MediaOperation&) = delete;
  MediaOperation& operator=(const MediaOperation&) = delete;
  bool acquired() const { return m_bAcquired; }

 private:
  bool m_bAcquired;
};

// The stick's export name check: empty, ".", "..", a "/" or a character FAT refuses is false.
bool isExportableName(const std::string& name);

}  // namespace usbMedia
}  // namespace api

namespace app {
// The state, list and counters back to their start (tests; the peers stay installed).
void resetUsbMedia();
}  // namespace app
