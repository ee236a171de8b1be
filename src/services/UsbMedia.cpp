/*
 * Follows the USB stick by its mount-point file and does the work on it: listing and opening
 * songs, exporting recorded ones, unmounting, formatting and mounting again. The poll switches the
 * state between none and ready and refills the file list; the jobs test that state and read the
 * device and mount point afresh from their files. Unmount, format, remount, export and the run
 * calls take the one MediaOperation, answer -11 when it is held elsewhere, and then use the Locked
 * helpers, which rely on it being held.
 */
#include "services/UsbMedia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Utility/FileUtil.h"
#include "Utility/PathRule.h"
#include "app/BoardRoot.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "audio/player/AudioPlayer.h"
#include "services/Power.h"
#include "services/ServicePeers.h"
#include "services/SetListFiles.h"
#include "services/ShellCommand.h"
#include "services/UiCalls.h"
#include "services/UsbMediaObject.h"
#include "ui/core/PostMessage.h"

namespace api {
namespace usbMedia {
namespace {

constexpr const char* kMountPointFile = "/home/root/tmp/mountpoint";
constexpr const char* kUsbDevFile = "/home/root/tmp/usbdev";
constexpr const char* kFileListFile = "/home/root/tmp/supportedFiles.csv";
constexpr const char* kFileListScript = "/usr/sbin/MakeFileList.sh";
constexpr const char* kModelFolder = "/home/root/usb/TM-62/";
// The poll looks for the mount-point file on every 20th call that is not suspended; the 19 calls
// between return false at once.
constexpr int kPollPeriod = 20;
// Recorded songs are small; a larger file is not one of ours.
constexpr std::size_t kSongMaxBytes = 16u << 20;

// Made on first use and never destroyed: the UI thread, the script and the system update may
// still call in while the process ends.
CUsbMedia& Media() {
  static CUsbMedia* const s_poMedia = new CUsbMedia();
  return *s_poMedia;
}

const services::UsbMediaPeers& Peers() { return services::servicePeers().usbMedia; }

// What the const char* results point into: a copy per calling thread.
thread_local std::string t_mountPoint, t_device, t_songName;

int State() { return Media().State(); }

// The first line of a file without its line feed; false when it cannot be opened.
bool ReadFirstLine(const std::string& sPath, std::string& rsLine) {
  // An empty file still gives true with an empty line, so callers must judge the text themselves.
  // When the file cannot be opened, rsLine keeps its old value.
  std::ifstream oIn(sPath);
  if (!oIn) return false;
  std::string s;
  std::getline(oIn, s);
  rsLine = s;
  return true;
}

// An absolute board path of A-Z a-z 0-9 . _ / - without a ".." component.
bool IsPlainBoardPath(const std::string& s) {
  if (s.empty() || s[0] != '/') return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '/' || c == '-'))
      return false;
  // Compares whole components, so "/a/..b" passes and "/dev/.." is refused. For "/dev/sda1" the
  // pieces are "", "dev" and "sda1"; then uStart is 10, past the size of 9, and the loop ends.
  size_t uStart = 0;
  while (uStart <= s.size()) {
    size_t uEnd = s.find('/', uStart);
    if (uEnd == std::string::npos) uEnd = s.size();
    if (s.compare(uStart, uEnd - uStart, "..") == 0) return false;
    uStart = uEnd + 1;
  }
  return true;
}

// The device file's device as a path under the board root, or "" when it is not a usable
// stick device.
std::string StickDevice() {
  std::string sDevice;
  if (!ReadFirstLine(app::boardPath(kUsbDevFile), sDevice)) return std::string();
  // The raw line is kept before it is judged, so getUsbDev can still show the text of a device
  // that is refused below.
  Media().SetInfoText(CUsbMedia::InfoText_Device, sDevice);
  if (!IsPlainBoardPath(sDevice) || sDevice.compare(0, 5, "/dev/") != 0) return std::string();
  const std::string sName = sDevice.substr(5);
  // Names starting with "mmcblk" are SD or eMMC storage, not a USB stick: "sda1" goes on,
  // "mmcblk0p1" stops here. The result is later given to umount and mkfs, so a wrong name must not
  // get through.
  if (sName.empty() || sName.compare(0, 6, "mmcblk") == 0 || sName == "root") return std::string();
  const std::string sHost = app::boardPath(sDevice.c_str());
  struct stat tDevice, tRoot;
  if (stat(sHost.c_str(), &tDevice) != 0 || S_ISDIR(tDevice.st_mode)) return std::string();
  // Whatever its name, a block device is refused when its own number (st_rdev) is that of the file
  // system holding "/" (st_dev), since formatting it would wipe the running system.
  if (S_ISBLK(tDevice.st_mode) && stat("/", &tRoot) == 0 && tDevice.st_rdev == tRoot.st_dev) return std::string();
  return sHost;
}

// The mount point resolved by the path rule: sticks are mounted inside "/home/root/usb".
bool ResolveMountPoint(const std::string& rksMount, ResolvedPath& rt) {
  const PathScope tScope{app::boardRoot(), kBoardStickFolder, {kBoardStickFolder}, "[USB] mount point"};
  return resolveInScope(rksMount.c_str(), tScope, rt);
}

// A path of the stick's file list resolved by the path rule: it must lie on the mounted stick
// (a relative one is taken from its mount point).
bool ResolveStickFile(const std::string& rksPath, ResolvedPath& rt) {
  std::string sMount;
  ResolvedPath tMount;
  // The mount point is read again for each file, so a path from an older list is judged against
  // where the stick is mounted now.
  if (!ReadFirstLine(app::boardPath(kMountPointFile), sMount) || !ResolveMountPoint(sMount, tMount)) return false;
  const PathScope tScope{app::boardRoot(), tMount.board, {tMount.board}, "[USB]"};
  return resolveInScope(rksPath.c_str(), tScope, rt);
}

// A folder of the stick beneath "/home/root/usb", opened without following a link (made when
// asked): "TM-62", "TM-62/SetList".
int OpenStickFolder(const char* pszRelative, bool bCreate) {
  return openFolderBeneath(app::boardPath(kBoardStickFolder), pszRelative, bCreate);
}

// The temporary files a killed write left on the stick: on its top and in the model folders.
void RemoveUnfinishedWritesOnStick() {
  // The empty name stands for the top of the stick. Folders are opened without being made, and one
  // that is missing is passed over.
  for (const char* psz : {"", "TM-62", "TM-62/SetList"}) {
    const int fd = OpenStickFolder(psz, false);
    if (fd < 0) continue;
    removeUnfinishedWrites(fd);
    ::close(fd);
  }
}

// The mount point as a folder under the board root, or "".
std::string StickMountPoint() {
  std::string sMount;
  if (!ReadFirstLine(app::boardPath(kMountPointFile), sMount)) return std::string();
  Media().SetInfoText(CUsbMedia::InfoText_MountPoint, sMount);
  // This check comes on top of the path rule because RemountLocked puts the result into a shell
  // command.
  if (!IsPlainBoardPath(sMount)) return std::string();
  ResolvedPath tMount;
  if (!ResolveMountPoint(sMount, tMount)) return std::string();
  // The mount point must already exist as a folder; nothing here creates it.
  struct stat t;
  if (stat(tMount.host.c_str(), &t) != 0 || !S_ISDIR(t.st_mode)) return std::string();
  return tMount.host;
}

// A nonzero result of runShellCommand means success. The callers here go on either way, and
// updateFileList then reads whatever list file is there.
bool RunFileListScript() { return runShellCommand(shellQuote(app::boardPath(kFileListScript)).c_str()) != 0; }

// Matches whole lower-case words only: "mid" gives FileTypeSmf, while "MID" gives FileTypeNone and
// updateFileList drops its line.
int TypeOfWord(const std::string& s) {
  if (s == "smf" || s == "mid" || s == "midi") return FileTypeSmf;
  if (s == "wav") return FileTypeWav;
  if (s == "aiff" || s == "aif") return FileTypeAiff;
  if (s == "mp3") return FileTypeMp3;
  return FileTypeNone;
}

// Keeps the auto power-off count stopped while the action runs, starts it again whether the action
// reports success or an error code, and passes that code on.
template <class Action>
int Bracketed(Action&& fnAction) {
  Peers().stopAutoPowerOffCount();
  const int n = fnAction();
  Peers().startAutoPowerOffCount();
  return n;
}

// The caller must hold the MediaOperation. Gives -22 when the stick is not ready or has no usable
// device, and -5 when umount fails.
int UnmountLocked() {
  if (State() != UsbMediaReady) return -22;
  const std::string sDevice = StickDevice();
  if (sDevice.empty()) return -22;
  // Suspended before umount because the poll knows only none and ready, and would soon overwrite
  // the unmounted state set below.
  Media().SuspendPoll(true);
  if (!runShellCommand(("umount " + shellQuote(sDevice)).c_str())) return -5;
  Media().SetState(UsbMediaUnmounted);
  return 0;
}

int FormatLocked() {
  // The player goes first, since a file it holds open on the stick would make umount fail as busy.
  // This happens even when the state test below then gives -22.
  audioPlayer::deleteActiveInstance();
  if (State() != UsbMediaReady) return -22;
  const int nUnmounted = UnmountLocked();
  if (nUnmounted == -22) return -22;
  // A failed umount (-5) leaves the state at ready, so it ends here as -22 and mkfs never runs on
  // a mounted stick.
  if (State() != UsbMediaUnmounted) return -22;
  const std::string sDevice = StickDevice();
  if (sDevice.empty()) return -22;
  // "-F 32" makes a FAT32 file system and "-c" first searches for bad blocks, which can take long
  // on a large stick. The stick stays unmounted afterwards; mounting it is RemountLocked's work.
  if (!runShellCommand(("mkfs.vfat -v -c -F 32 " + shellQuote(sDevice)).c_str())) return -5;
  runShellCommand("sync");
  return 0;
}

int RemountLocked() {
  const int nState = State();
  if (nState != UsbMediaReady && nState != UsbMediaUnmounted) return -22;
  const std::string sDevice = StickDevice();
  const std::string sMount = StickMountPoint();
  if (sDevice.empty() || sMount.empty()) return -22;
  // The "sync" option makes writes go through to the stick at once instead of waiting in memory,
  // which matters when it is pulled without warning.
  if (!runShellCommand(("mount -t vfat -o utf8,sync " + shellQuote(sDevice) + " " + shellQuote(sMount)).c_str())) return -5;
  RunFileListScript();
  // The state is not changed here. After an unmount, the next counted poll finds the mount-point
  // file, sees that unmounted differs from ready, sets ready and loads the list the script has
  // just made.
  Media().SuspendPoll(false);
  return 0;
}

// The index counts the demo songs first: with 10 of them, 12 is recorded song 2 and 9 gives -1.
// Other results are -2 for a song without a file path, -22 for a stick that is not ready or a name
// that cannot be used, and -14 when reading or writing fails.
int ExportLocked(int index) {
  if (int64_t(index) < getDemoSongCount()) return -1;  // below the recorded songs (index - count may overflow)
  const int u = index - getDemoSongCount();
  if (State() != UsbMediaReady) return -22;
  if (createDefaultDirectories() != 0) return -22;
  const sequencer::SeqFileListItem* pkSong = sequencer::getSongInfo(u);
  if (!pkSong) return -1;
  if (pkSong->filePath.empty()) return -2;
  if (!isExportableName(pkSong->fileName)) return -22;
  // The song list names the file: it must be one of the song folder.
  const PathScope tSongs{app::boardRoot(), kBoardDataFolder, {kBoardSongFolder}, "[USB] export:"};
  ResolvedPath tSource;
  if (!resolveInScope(pkSong->filePath.c_str(), tSongs, tSource)) return -14;
  std::string sData;
  if (readFileToString(tSource.host, sData, kSongMaxBytes) != ReadFile_Ok) return -14;
  // Opened without creating it, since createDefaultDirectories above has already made "TM-62" on
  // the way to "TM-62/SetList".
  const int fdModel = OpenStickFolder("TM-62", false);
  if (fdModel < 0) return -14;
  const std::string sName = pkSong->fileName + ".mid";
  const int nError = writeFileIn(fdModel, sName, sData.data(), sData.size(), std::string(kModelFolder) + sName);
  ::close(fdModel);
  return nError == 0 ? 0 : -14;
}

}  // namespace

// Takes the operation or is refused at once; it does not wait. It cannot be nested, even on one
// thread, so code that already holds it calls ExportLocked and not exportInternalSongToSmf, which
// would answer -11.
MediaOperation::MediaOperation() : m_bAcquired(Media().TryBeginOperation()) {}
MediaOperation::~MediaOperation() {
  // Only the object that got the operation gives it back; otherwise a refused one would release it
  // under the job still running.
  if (m_bAcquired) Media().EndOperation();
}

int getUsbMediaState() { return State(); }

bool pollUsbMediaConnection() {
  // The suspension is tested first, so suspended calls do not advance the counter.
  if (Media().IsPollSuspended() || !Media().CountPoll(kPollPeriod)) return false;
  const int nNew = fileExists(app::boardPath(kMountPointFile)) ? UsbMediaReady : UsbMediaNone;
  if (nNew == State()) return false;
  Media().SetState(nNew);
  Media().ClearListAndSong();
  // The song being played may come from the stick that has just gone.
  services::uiCalls().stopSongPlayback();
  if (nNew == UsbMediaReady) {
    // Leftover temporary files are removed before the list is loaded, and the message is posted
    // last, so a page that reacts to it finds the new list.
    RemoveUnfinishedWritesOnStick();
    updateFileList();
  }
  m52600::ui::postUsbMediaState(nNew == UsbMediaReady ? 1 : 0);
  return true;
}

// Each line needs exactly three fields parted by colons, the first being the type word. A missing
// file gives an empty list, and the result is true even then.
bool updateFileList() {
  std::vector<UsbMediaFile> vList;
  std::ifstream oIn(app::boardPath(kFileListFile));
  std::string sLine;
  while (oIn && std::getline(oIn, sLine)) {
    std::vector<std::string> vFields;
    size_t uStart = 0;
    // "mp3:a:b" splits into "mp3", "a" and "b"; "mp3::b" also has three fields, the middle one
    // empty. A colon inside a name makes a fourth field, and the whole line is skipped.
    for (;;) {
      const size_t uColon = sLine.find(':', uStart);
      vFields.push_back(sLine.substr(uStart, uColon == std::string::npos ? std::string::npos : uColon - uStart));
      if (uColon == std::string::npos) break;
      uStart = uColon + 1;
    }
    if (vFields.size() != 3) continue;
    const int nType = TypeOfWord(vFields[0]);
    if (nType == FileTypeNone) continue;
    vList.push_back({vFields[1], vFields[2], nType});
  }
  Media().ReplaceFileList(vList);
  return true;
}

int getFileListSize() { return Media().FileListSize(); }
std::vector<UsbMediaFile> fileList() { return Media().FileList(); }
bool fileAt(int index, UsbMediaFile& file) { return Media().FileAt(index, file); }

bool setCurrentSong(int index) { return State() == UsbMediaReady && Media().SetCurrentSong(index); }

int getCurrentSongIndex() { return Media().CurrentSongIndex(); }
std::string currentSongName() { return Media().CurrentSongName(); }

// The pointer stays good until the same thread calls this again; other threads have their own
// copy.
const unsigned char* getCurrentSongName() {
  t_songName = currentSongName();
  return reinterpret_cast<const unsigned char*>(t_songName.c_str());
}

int getCurrentSongType() { return Media().CurrentSongType(); }

int openCurrentSong() {
  const UsbMediaFile tSong = Media().CurrentSong();
  // With no current song there is nothing to open, and that counts as success (0).
  if (tSong.type < FileTypeSmf || tSong.type > FileTypeMp3) return 0;
  ResolvedPath tPath;
  if (!ResolveStickFile(tSong.path, tPath)) return -2;
  // The two loaders take different paths: loadSmf gets the board path, the audio player the host
  // path under the board root.
  if (tSong.type == FileTypeSmf) return sequencer::loadSmf(tPath.board.c_str());
  return audioPlayer::openFile(tPath.host.c_str());
}

namespace {
// Gives null unless the stick is ready or unmounted. Otherwise the pointer leads into the calling
// thread's copy, which the next call of the same getter on that thread overwrites.
const char* ReadInfoText(const char* pszFile, CUsbMedia::EInfoText eText, std::string& rsCopy) {
  const int nState = State();
  if (nState != UsbMediaReady && nState != UsbMediaUnmounted) return nullptr;
  // A file that cannot be read leaves the text last read (the watch soon sees a stick gone).
  std::string sLine;
  const bool bRead = ReadFirstLine(app::boardPath(pszFile), sLine);
  rsCopy = Media().InfoText(eText, bRead, sLine);
  return rsCopy.c_str();
}
}  // namespace

const char* getMountPoint() { return ReadInfoText(kMountPointFile, CUsbMedia::InfoText_MountPoint, t_mountPoint); }
const char* getUsbDev() { return ReadInfoText(kUsbDevFile, CUsbMedia::InfoText_Device, t_device); }

int unmount() {
  MediaOperation oOperation;
  return oOperation.acquired() ? UnmountLocked() : -11;
}

int format() {
  MediaOperation oOperation;
  return oOperation.acquired() ? FormatLocked() : -11;
}

int remount() {
  MediaOperation oOperation;
  return oOperation.acquired() ? RemountLocked() : -11;
}

// Takes no MediaOperation, so that jobs already holding it can call this. Asking for the deeper
// folder makes both.
int createDefaultDirectories() {
  const int fd = OpenStickFolder("TM-62/SetList", true);
  if (fd < 0) return -22;
  ::close(fd);
  return 0;
}

bool isExportableName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Refuses control characters and those FAT does not allow in names: "Take 1" passes, "3/4" does
  // not. Bytes above 0x7F pass, so UTF-8 names work. The test for c < 0x20 must stay ahead of
  // strchr, which would find a zero byte at the end of its string.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::strchr("\"*/:<>?\\|", c)) return false;
  return true;
}

int exportInternalSongToSmf(int index) {
  MediaOperation oOperation;
  return oOperation.acquired() ? ExportLocked(index) : -11;
}

bool writeReadTest() {
  if (State() != UsbMediaReady) return false;
  unsigned char abyPattern[256];
  // Each test starts its pattern one higher, so a file left from the test before does not match:
  // the first runs 0 to 255, the second 1 to 255 and then 0.
  const int nFirst = Media().NextWriteReadTestCount();
  for (int k = 0; k < 256; ++k) abyPattern[k] = static_cast<unsigned char>((nFirst + k) & 0xFF);
  std::string sMount;
  if (!ReadFirstLine(app::boardPath(kMountPointFile), sMount)) sMount.clear();
  Media().SetInfoText(CUsbMedia::InfoText_MountPoint, sMount);
  const std::string sBoardPath = sMount + "/diag";
  ResolvedPath tMount;
  const int fdMount = ResolveMountPoint(sMount, tMount) ? openResolvedFolder(tMount, false) : -1;
  // O_NOFOLLOW makes the open fail when "diag" is a link, so the test cannot overwrite a file
  // elsewhere.
  const int fd = fdMount < 0 ? -1 : ::openat(fdMount, "diag", O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (fdMount >= 0) ::close(fdMount);
    std::printf("fopen failed\n");
    return false;
  }
  std::printf("%s\n", sBoardPath.c_str());
  const bool bWritten = ::write(fd, abyPattern, sizeof abyPattern) == ssize_t(sizeof abyPattern);
  ::close(fd);
  ::sync();
  // Opened again by name after the close and the sync, so the test also fails when the new file
  // cannot be found.
  const int fdIn = ::openat(fdMount, "diag", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  unsigned char abyRead[256];
  const bool bRead = fdIn >= 0 && ::read(fdIn, abyRead, sizeof abyRead) == ssize_t(sizeof abyRead);
  if (fdIn >= 0) {
    ::close(fdIn);
    ::unlinkat(fdMount, "diag", 0);
  }
  ::close(fdMount);
  // The order matters: abyRead is compared only after a full read has filled it.
  return bWritten && bRead && std::memcmp(abyRead, abyPattern, sizeof abyPattern) == 0;
}

int mediaPreCheck() {
  switch (State()) {
    case UsbMediaNone: return -2;
    case UsbMediaBusy: return -11;
    case UsbMediaReady: return 0;
    // This takes in the unmounted state.
    default: return -5;
  }
}

int checkSetListBackUp() { return mediaPreCheck(); }
int checkSetListRestore() { return mediaPreCheck(); }
int checkSongConvert() { return mediaPreCheck(); }
int checkMediaFormat() { return mediaPreCheck(); }

int runSetListBackUp() {
  MediaOperation oOperation;
  if (!oOperation.acquired()) return -11;
  return Bracketed([] { return backUpSetLists(); });
}

int runSetListRestore() {
  MediaOperation oOperation;
  if (!oOperation.acquired()) return -11;
  return Bracketed([] { return restoreSetLists(); });
}

int runSongConvertCurrent() {
  MediaOperation oOperation;
  if (!oOperation.acquired()) return -11;
  const int nCurrent = services::uiCalls().currentSongIndex();
  // -1 means that no song is selected. Any other index counts the demo songs too, as ExportLocked
  // expects.
  if (nCurrent == -1) return -22;
  const int nResult = Bracketed([nCurrent] { return ExportLocked(nCurrent); });
  // Only a successful export changes the stick's songs, so only then is the list made anew to show
  // the added file.
  if (nResult == 0) {
    RunFileListScript();
    updateFileList();
  }
  return nResult;
}

int runSongConvertAll() {
  MediaOperation oOperation;
  if (!oOperation.acquired()) return -11;
  const int nCount = sequencer::getSeqFileListSize();
  if (nCount <= 0) return -1;
  const int nDemo = getDemoSongCount();
  for (int i = 0; i < nCount; ++i) {
    // ExportLocked subtracts the demo count again: with 10 demo songs, i = 0 goes in as 10 and
    // comes out as recorded song 0. The power-off count is stopped for each song separately.
    const int nResult = Bracketed([i, nDemo] { return ExportLocked(i + nDemo); });
    // A song that no longer exists (-1) is passed over; any other error ends the run at once,
    // leaving the files already exported and the list not refreshed.
    if (nResult != 0 && nResult != -1) return nResult;
  }
  RunFileListScript();
  updateFileList();
  return 0;
}

// The order is fixed: the folders can be made only once the new file system is mounted, or they
// would land in the bare folder beneath the mount point. The first step that fails ends the job,
// and its own code becomes -22.
int runMediaFormat() {
  MediaOperation oOperation;
  if (!oOperation.acquired()) return -11;
  if (Bracketed([] { return FormatLocked(); }) != 0) return -22;
  if (Bracketed([] { return RemountLocked(); }) != 0) return -22;
  if (Bracketed([] { return createDefaultDirectories(); }) != 0) return -22;
  return 0;
}

}  // namespace usbMedia
}  // namespace api

namespace app {

// Media() is in an unnamed namespace, so this has to stand in the same source file.
void resetUsbMedia() { api::usbMedia::Media().Reset(); }

}  // namespace app
