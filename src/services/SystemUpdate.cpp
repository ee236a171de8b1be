/*
 * Checks a system update on a USB stick and installs it. UPDATE.BIN wraps a password-protected zip
 * with a script to run, while SYSTEM.BIN carries a new program file. checkSystemUpdate picks the
 * form and leaves its findings in two records that live as long as the process; runSystemUpdate
 * acts on them, so a check has to pass first. The installers compare the file's identity with the
 * one seen at the check, and the copied bytes with the MD5 the file declares. Among the codes set
 * here, -2 means a file or folder cannot be used, -22 that content or a later step was refused.
 */
#include "services/SystemUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "Utility/ChunkFile.h"
#include "Utility/FileUtil.h"
#include "Utility/Md5.h"
#include "Utility/PathRule.h"
#include "app/BoardRoot.h"
#include "services/ServicePeers.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"

namespace api {
namespace systemUpdate {
namespace {

// Size of the field that opens the "data" chunk of UPDATE.BIN: a path ended by a zero byte. The
// container's own bytes follow it.
constexpr int kPrefixBytes = 1024;
constexpr int kDigestReadBytes = 64;
constexpr int kContainerBlock = 1 << 20;
// Added to the prefix to name the container: "a/b" becomes "a/b.tm62__container.zip".
constexpr const char* kContainerSuffix = ".tm62__container.zip";
// The container password of the instrument's update packages.
constexpr const char* kContainerPassword = "4b7d2e19-a3c6-4f08-9e51-d26c7a0f3b84";

// What identifies a file between its check and its install.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  // Device and inode give away a file that was replaced; size and modification time, down to the
  // nanosecond, one that was rewritten in place.
  bool operator==(const FileIdentity& rk) const {
    return device == rk.device && inode == rk.inode && size == rk.size && modified.tv_sec == rk.modified.tv_sec &&
           modified.tv_nsec == rk.modified.tv_nsec;
  }
};

// lstat does not follow a link, so a link fails the regular-file test. rt is written only on
// success.
bool Identify(const std::string& sPath, FileIdentity& rt) {
  struct stat t;
  if (lstat(sPath.c_str(), &t) != 0 || !S_ISREG(t.st_mode)) return false;
  rt.device = t.st_dev;
  rt.inode = t.st_ino;
  rt.size = t.st_size;
  rt.modified = t.st_mtim;
  return true;
}

// What the last checkSystemBin found. After a passed check the file stays open at the first byte
// of the "data" payload, where installSystemBin starts copying. valid is set last, once the digest
// matches.
struct SystemBinCheck {
  ChunkFile file;
  std::string path;
  FileIdentity identity;
  uint32_t header[3] = {};
  int32_t modelCode = 0, major = -1, minor = -1;
  uint8_t expected[16] = {};
  uint8_t computed[16] = {};
  bool valid = false;
};

// What the last checkUpdateBin found. The file is not kept open: ExtractUpdateContainer opens it
// again by path, after comparing the identity.
struct UpdateBinCheck {
  std::string path;
  FileIdentity identity;
  std::string versionText;
  std::string prefix;         // as the file gives it
  ResolvedPath container;     // the prefix and the suffix, resolved on the stick
  uint8_t expected[16] = {};
  bool valid = false;
};

SystemBinCheck& SystemBin() {
  static SystemBinCheck s_t;
  return s_t;
}
UpdateBinCheck& UpdateBin() {
  static UpdateBinCheck s_t;
  return s_t;
}
// Set by checkSystemUpdate to tell runSystemUpdate which installer to use. Calling checkUpdateBin
// or checkSystemBin directly leaves it as it was.
bool g_bFromUpdateBin = false;

// Little-endian whatever the host's byte order: 64 00 00 00 in hex gives 100.
uint32_t Word(const uint8_t* pby) {
  return uint32_t(pby[0]) | uint32_t(pby[1]) << 8 | uint32_t(pby[2]) << 16 | uint32_t(pby[3]) << 24;
}

// Enters the chunk and reads exactly n bytes of it.
bool ReadChunk(ChunkFile& ro, const char* pszTag, uint8_t* pby, int n) {
  // On success the position is just behind the n bytes, so a further read goes on in the same
  // chunk; the checks fetch the expected digest that way.
  if (!ro.findChunk(pszTag)) return false;
  ro.enterChunk();
  return ro.read(pby, n) == n;
}

// MD5 of everything from the current position to the end of the file, in 64-byte reads; the
// position is kept. Returns the byte count.
int64_t DigestToEnd(ChunkFile& ro, uint8_t abyDigest[16]) {
  ro.pushPosition();
  Md5Context tContext;
  md5Init(tContext);
  uint8_t aby[kDigestReadBytes];
  int64_t nTotal = 0;
  // A failed read ends the loop just as the end of the file does. It then shows up as a digest
  // that does not match, and the callers also refuse a total of 0.
  for (int n; (n = ro.readPastChunk(aby, kDigestReadBytes)) > 0; nTotal += n) md5Update(tContext, aby, uint32_t(n));
  md5Final(abyDigest, tContext);
  ro.popPosition();
  return nTotal;
}

bool DigestFile(const std::string& sPath, uint8_t abyDigest[16]) {
  const int fd = ::open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  Md5Context tContext;
  md5Init(tContext);
  std::vector<uint8_t> v(ChunkFile::kCopyBlockSize);
  ssize_t n;
  while ((n = ::read(fd, v.data(), v.size())) > 0) md5Update(tContext, v.data(), uint32_t(n));
  ::close(fd);
  md5Final(abyDigest, tContext);
  // read() gives 0 at the end and -1 on an error, so a digest over a partly read file counts as
  // failed.
  return n == 0;
}

// A container entry's name as a relative path inside the folder; "" when it would leave it.
std::string EntryPath(const char* pszName) {
  if (!pszName || !*pszName || pszName[0] == '/' || std::strchr(pszName, '\\')) return std::string();
  std::string sOut;
  std::string s = pszName;
  size_t uStart = 0;
  while (uStart < s.size()) {
    size_t uEnd = s.find('/', uStart);
    if (uEnd == std::string::npos) uEnd = s.size();
    const std::string sPart = s.substr(uStart, uEnd - uStart);
    // Refused even where the path would stay inside, as in "a/../b".
    if (sPart == "..") return std::string();
    // Empty and "." parts are dropped: "./contents//update" becomes "contents/update". A name such
    // as "./" ends up empty, which ExtractEntry refuses as well.
    if (!sPart.empty() && sPart != ".") sOut += (sOut.empty() ? "" : "/") + sPart;
    uStart = uEnd + 1;
  }
  return sOut;
}

// "/home/root/usb", the folder that holds the updater folder: the board's own, opened as it is.
int OpenStickFolder() { return openFolderBeneath(app::boardPath(kBoardStickFolder), "", false); }

// The name of the updater folder inside the stick folder.
std::string UpdaterName() {
  // The + 1 skips the slash after the stick folder, so kUpdaterFolder has to begin with
  // kBoardStickFolder and a slash. Trailing slashes go, which leaves a bare name for the calls
  // that work relative to a folder descriptor.
  std::string s = std::string(kUpdaterFolder).substr(std::strlen(kBoardStickFolder) + 1);
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The stick as a scope: its mount point, which must lie inside the stick folder. Relative
// paths start from the working directory, as the program would write them.
bool StickScope(PathScope& rt) {
  const char* pszMount = usbMedia::getMountPoint();
  // This scope only tests where the mount point lies. The one handed back has the mount point
  // itself as its single folder, so the update files have to be on that stick.
  const PathScope tStick{app::boardRoot(), kBoardDataFolder, {kBoardStickFolder}, "[Update] mount point"};
  ResolvedPath tMount;
  if (!pszMount || !resolveInScope(pszMount, tStick, tMount)) return false;
  rt = PathScope{app::boardRoot(), kBoardDataFolder, {tMount.board}, "[Update]"};
  return true;
}

// The container password: the setting when there is one, else the instrument's own. False
// when the setting is there but others could read or change it, or it is empty.
bool ReadPassword(std::string& rsPassword) {
  const std::string sPath = app::boardPath(kPasswordFile);
  const int fd = ::open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Only a missing file selects the built-in password. Other failures, such as a link refused by
  // O_NOFOLLOW, make the call fail instead of falling back unnoticed.
  if (fd < 0 && errno == ENOENT) {
    rsPassword = kContainerPassword;
    return true;
  }
  if (fd < 0) return false;
  struct stat t;
  char sz[256];
  // Tested on the open descriptor, so the file examined is the one that is read. 077 covers group
  // and others: mode 0600 passes, 0640 leaves 040 and fails.
  const bool bPrivate = fstat(fd, &t) == 0 && S_ISREG(t.st_mode) && t.st_uid == geteuid() && (t.st_mode & 077) == 0;
  const ssize_t n = bPrivate ? ::read(fd, sz, sizeof sz - 1) : -1;
  ::close(fd);
  if (n <= 0) return false;
  rsPassword.assign(sz, size_t(n));
  std::memset(sz, 0, sizeof sz);
  // Only the first line counts, so a file saved with a newline at its end works. One that holds
  // nothing but a newline gives an empty password and false.
  const size_t uEnd = rsPassword.find_first_of("\r\n");
  if (uEnd != std::string::npos) rsPassword.resize(uEnd);
  return !rsPassword.empty();
}

// The open folder of the container and its name there; -1 when it does not open.
int OpenContainerFolder(const UpdateBinCheck& rk, std::string& rsName) {
  rsName = resolvedName(rk.container);
  return rsName.empty() ? -1 : openResolvedParent(rk.container, false);
}

// Writes the container out of "UPDATE.BIN", digesting what it copies: 0, -2 or -22.
int ExtractUpdateContainer(const UpdateBinCheck& rk) {
  FileIdentity tNow;
  // The digest on record belongs to the file as it was at the check; one changed since is refused
  // before anything is written.
  if (!Identify(rk.path, tNow) || !(tNow == rk.identity)) return -22;
  std::string sName;
  const int fdFolder = OpenContainerFolder(rk, sName);
  if (fdFolder < 0) return -2;
  // An older container goes (a folder of that name stays, and the container is not written).
  ::unlinkat(fdFolder, sName.c_str(), 0);
  // O_EXCL accepts only a file created by this very call. If the unlink left something under the
  // name, the open fails and the result is -2.
  const int fd = ::openat(fdFolder, sName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(fdFolder);
  if (fd < 0) return -2;
  ChunkFile oFile;
  if (oFile.open(rk.path.c_str()) != 0 || !oFile.findChunk("data")) {
    ::close(fd);
    return -2;
  }
  oFile.enterChunk();
  std::vector<uint8_t> v(kContainerBlock);
  // The prefix field belongs neither to the container nor to its digest. Reading it moves the
  // position to the container's first byte.
  if (oFile.read(v.data(), kPrefixBytes) != kPrefixBytes) {
    ::close(fd);
    return -22;
  }
  Md5Context tContext;
  md5Init(tContext);
  bool bOk = true;
  for (int n; bOk && (n = oFile.readPastChunk(v.data(), kContainerBlock)) > 0;) {
    md5Update(tContext, v.data(), uint32_t(n));
    // A short write, as on a full stick, counts as a failure.
    bOk = ::write(fd, v.data(), size_t(n)) == n;
  }
  // bOk stands on the right so that fsync and close run even after a failed write, and an error
  // they report still counts.
  bOk = ::fsync(fd) == 0 && bOk;
  bOk = ::close(fd) == 0 && bOk;
  uint8_t abyDigest[16];
  md5Final(abyDigest, tContext);
  // A partial or wrong container stays on the stick here; removeUpdateFiles clears it at the end
  // of installUpdateBin.
  if (!bOk) return -2;
  return std::memcmp(abyDigest, rk.expected, 16) == 0 ? 0 : -22;
}

// One entry of the container into the open updater folder: true when written whole.
bool ExtractEntry(zip_t* poZip, zip_uint64_t uIndex, int fdUpdater, uint64_t& ruTotal) {
  zip_stat_t tStat;
  zip_stat_init(&tStat);
  // libzip marks in valid which fields it has filled in, so each one is tested there before it is
  // used.
  if (zip_stat_index(poZip, uIndex, 0, &tStat) != 0 || !(tStat.valid & ZIP_STAT_NAME)) return false;
  // The raw name is kept because EntryPath drops the trailing slash that marks a folder.
  const std::string sName = tStat.name;
  const std::string sRelative = EntryPath(tStat.name);
  if (sRelative.empty()) return false;
  zip_uint8_t byOs = 0;
  zip_uint32_t uAttributes = 0;
  if (zip_file_get_external_attributes(poZip, uIndex, 0, &byOs, &uAttributes) != 0) return false;
  // Zips made on Unix keep the file mode in the upper 16 bits: 0x81A40000 gives 0100644, a regular
  // file with mode 0644. For other systems the mode is 0, which means the type is unknown.
  const mode_t uMode = byOs == ZIP_OPSYS_UNIX ? mode_t(uAttributes >> 16) : 0;
  const mode_t uType = uMode & S_IFMT;
  const bool bFolder = sName.back() == '/' || uType == S_IFDIR;
  if (!bFolder && uType != 0 && uType != S_IFREG) return false;  // links, devices, pipes
  if (bFolder) {
    const int fd = openFolderBelow(fdUpdater, sRelative, true);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
  // Tested on the declared size before anything is created. ruTotal carries the bytes written by
  // earlier entries, so the second limit holds for the container as a whole.
  if (!(tStat.valid & ZIP_STAT_SIZE) || tStat.size > kMaxEntryBytes || ruTotal + tStat.size > kMaxContainerBytes) return false;
  // A method libzip cannot read fails its open, and that failure leaks inside libzip.
  if (!(tStat.valid & ZIP_STAT_COMP_METHOD) || !(tStat.valid & ZIP_STAT_ENCRYPTION_METHOD) ||
      !zip_compression_method_supported(tStat.comp_method, 0) || !zip_encryption_method_supported(tStat.encryption_method, 0))
    return false;
  zip_file_t* poEntry = zip_fopen_index(poZip, uIndex, 0);
  if (!poEntry) return false;
  const size_t uSlash = sRelative.rfind('/');
  // The parent folders are made on demand, since a zip need not list a folder before the files in
  // it.
  const int fdParent = openFolderBelow(fdUpdater, uSlash == std::string::npos ? std::string() : sRelative.substr(0, uSlash), true);
  if (fdParent < 0) {
    zip_fclose(poEntry);
    return false;
  }
  const std::string sLeaf = uSlash == std::string::npos ? sRelative : sRelative.substr(uSlash + 1);
  // The updater folder starts out empty, so O_EXCL fails when two entries name the same file, and
  // that ends the unpacking. The final mode is set only after the content is written.
  const int fd = ::openat(fdParent, sLeaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(fdParent);
  if (fd < 0) {
    zip_fclose(poEntry);
    return false;
  }
  bool bOk = true;
  std::vector<uint8_t> v(1 << 16);
  uint64_t uWritten = 0;
  while (bOk) {
    const zip_int64_t n = zip_fread(poEntry, v.data(), v.size());
    // Below zero is a read error and zero the end of the entry; both leave the loop, but only the
    // error clears bOk.
    if (n < 0) bOk = false;
    if (n <= 0) break;
    uWritten += uint64_t(n);
    // Stops as soon as the entry yields more than its declared size; the comparison after the loop
    // catches one that yields less.
    bOk = uWritten <= tStat.size && ::write(fd, v.data(), size_t(n)) == n;
  }
  zip_fclose(poEntry);
  bOk = bOk && uWritten == tStat.size;
  // The mask drops the set-user-id, set-group-id and sticky bits: 0104755 becomes 0755. An entry
  // without a Unix type gets 0644.
  const mode_t uPermissions = uType == S_IFREG ? (uMode & 0777) : 0644;
  bOk = ::fchmod(fd, uPermissions) == 0 && ::fsync(fd) == 0 && bOk;
  bOk = ::close(fd) == 0 && bOk;
  ruTotal += uWritten;
  return bOk;
}

// The updater folder, removed (a link as a link, a folder entry by entry) and made anew
// beneath the stick folder: its descriptor, or -1.
int MakeUpdaterFolder() {
  const int fdStick = OpenStickFolder();
  if (fdStick < 0) return -1;
  const std::string sName = UpdaterName();
  int fd = -1;
  // mkdirat fails on a name that still exists, so the folder is new and empty, and files of an
  // earlier update cannot mix with this one.
  if (removeEntryAt(fdStick, sName.c_str()) && ::mkdirat(fdStick, sName.c_str(), 0755) == 0)
    fd = ::openat(fdStick, sName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  ::close(fdStick);
  return fd;
}

// Every entry of the container into the updater folder: 0 or -22.
int UnpackContainer(const UpdateBinCheck& rk) {
  std::string sPassword;
  if (!ReadPassword(sPassword)) {
    std::printf("[Update] the container password setting is not private or empty: not used\n");
    return -22;
  }
  std::string sName;
  const int fdFolder = OpenContainerFolder(rk, sName);
  const int fdContainer = fdFolder < 0 ? -1 : ::openat(fdFolder, sName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fdFolder >= 0) ::close(fdFolder);
  int nError = 0;
  // ZIP_CHECKCONS has libzip run extra consistency checks on the archive as it opens. On success
  // the descriptor belongs to the zip handle, so it is closed by hand only when the open fails.
  zip_t* poZip = fdContainer < 0 ? nullptr : zip_fdopen(fdContainer, ZIP_CHECKCONS, &nError);
  if (!poZip) {
    if (fdContainer >= 0) ::close(fdContainer);
    std::fill(sPassword.begin(), sPassword.end(), '\0');
    std::printf("[Update] the update container cannot be opened\n");
    return -22;
  }
  zip_set_default_password(poZip, sPassword.c_str());
  std::fill(sPassword.begin(), sPassword.end(), '\0');
  const int fdUpdater = MakeUpdaterFolder();
  const zip_int64_t nEntries = zip_get_num_entries(poZip, 0);
  uint64_t uTotal = 0;
  // A container without entries counts as a failure.
  bool bOk = fdUpdater >= 0 && nEntries > 0;
  // The first entry that fails ends the unpacking; what was written before it stays until
  // removeUpdateFiles runs.
  for (zip_int64_t i = 0; bOk && i < nEntries; ++i) bOk = ExtractEntry(poZip, zip_uint64_t(i), fdUpdater, uTotal);
  // Closes the archive without writing to it, as it was only read.
  zip_discard(poZip);
  if (fdUpdater >= 0) ::close(fdUpdater);
  if (!bOk) std::printf("[Update] the update container holds an entry that cannot be installed\n");
  return bOk ? 0 : -22;
}

// The update script's lines, read from the updater folder without following a link.
bool ReadUpdateScript(std::string& rsText) {
  const int fdStick = OpenStickFolder();
  const int fdContents = fdStick < 0 ? -1 : openFolderBelow(fdStick, UpdaterName() + "/contents", false);
  if (fdStick >= 0) ::close(fdStick);
  // Each folder is opened from the descriptor of the one before, and a stage that failed passes -1
  // on, which skips the later opens.
  const int fd = fdContents < 0 ? -1 : ::openat(fdContents, "update", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fdContents >= 0) ::close(fdContents);
  if (fd < 0) return false;
  rsText.clear();
  char ach[4096];
  ssize_t n;
  while ((n = ::read(fd, ach, sizeof ach)) > 0) rsText.append(ach, size_t(n));
  ::close(fd);
  // A script cut short by a read error is reported as failed, so none of its lines run.
  return n == 0;
}

}  // namespace

bool isModelCode(int code) { return code == kModelCode; }
bool updateFromUpdateBin() { return g_bFromUpdateBin; }

// Until a SYSTEM.BIN has passed its check, this and the minor number give -22 in place of a
// version.
int getNewVersionMajor() { return SystemBin().valid ? SystemBin().major : -22; }
int getNewVersionMinor() { return SystemBin().valid ? SystemBin().minor : -22; }
// Does not look at valid: the text is set before the digest is compared, so it can also name the
// version of a file that was refused.
std::string getNewVersionText() { return UpdateBin().versionText; }

int checkSystemUpdate() {
  const int nPre = usbMedia::mediaPreCheck();
  if (nPre != 0) return nPre;
  PathScope tStick;
  if (!StickScope(tStick)) return -2;  // the stick went meanwhile, or it is not where sticks are
  ResolvedPath tFile;
  struct stat t;
  // The mere presence of UPDATE.BIN decides. When both files are there it wins, and if it fails
  // its check, SYSTEM.BIN is not tried.
  if (resolveInScope((tStick.folders[0] + "/UPDATE.BIN").c_str(), tStick, tFile) && lstat(tFile.host.c_str(), &t) == 0) {
    g_bFromUpdateBin = true;
    return checkUpdateBin(tFile.host.c_str());
  }
  g_bFromUpdateBin = false;
  if (!resolveInScope((tStick.folders[0] + "/SYSTEM.BIN").c_str(), tStick, tFile)) return -2;
  return checkSystemBin(tFile.host.c_str());
}

// Expects "head" with three words, then "info" with model code, major, minor and a 16-byte MD5,
// then "data" with the program. The reads depend on that order inside "info".
int checkSystemBin(const char* path) {
  SystemBinCheck& rt = SystemBin();
  // Cleared first, so an early return cannot leave an earlier success standing.
  rt.valid = false;
  if (!path || rt.file.open(path) != 0) return -2;
  rt.path = path;
  if (!Identify(rt.path, rt.identity)) return -2;
  uint8_t aby[12];
  if (!ReadChunk(rt.file, "head", aby, 12)) return -22;
  for (int i = 0; i < 3; ++i) rt.header[i] = Word(aby + 4 * i);
  if (!ReadChunk(rt.file, "info", aby, 12)) return -22;
  rt.modelCode = int32_t(Word(aby));
  rt.major = int32_t(Word(aby + 4));
  rt.minor = int32_t(Word(aby + 8));
  if (!isModelCode(rt.modelCode) || rt.header[1] != 100) return -22;
  if (rt.file.read(rt.expected, 16) != 16) return -22;
  if (!rt.file.findChunk("data")) return -22;
  rt.file.enterChunk();
  // The data run to the end of the file; a declared length past it is a cut file.
  if (rt.file.payloadLength() == 0 || int64_t(rt.file.payloadLength()) > rt.identity.size - rt.file.position()) return -22;
  if (DigestToEnd(rt.file, rt.computed) <= 0) return -22;
  if (std::memcmp(rt.computed, rt.expected, 16) != 0) return -22;
  rt.valid = true;
  return 0;
}

int checkUpdateBin(const char* path) {
  UpdateBinCheck& rt = UpdateBin();
  rt.valid = false;
  rt.path = path ? path : "";
  ChunkFile oFile;
  if (!path || oFile.open(path) != 0 || !Identify(rt.path, rt.identity)) return -2;
  uint8_t aby[kPrefixBytes];
  if (!ReadChunk(oFile, "info", aby, 8)) return -22;
  const uint32_t uVersion = Word(aby + 4);
  // Hundreds are the major part and the rest follows without padding: 312 gives "3.12", 305 gives
  // "3.5".
  rt.versionText = std::to_string(uVersion / 100) + "." + std::to_string(uVersion % 100);
  if (oFile.read(rt.expected, 16) != 16) return -22;
  if (!ReadChunk(oFile, "data", aby, kPrefixBytes)) return -22;
  // Without a zero byte inside the field the prefix would have no end, so such a file is refused.
  const void* pvZero = std::memchr(aby, 0, kPrefixBytes);
  if (!pvZero) return -22;
  rt.prefix.assign(reinterpret_cast<const char*>(aby), size_t(static_cast<const uint8_t*>(pvZero) - aby));
  // The container goes onto the stick, nowhere else.
  PathScope tStick;
  if (!StickScope(tStick) || !resolveInScope((rt.prefix + kContainerSuffix).c_str(), tStick, rt.container) ||
      rt.container.inFolder.empty())
    return -22;
  uint8_t abyComputed[16];
  // The position is behind the prefix field here, so the digest covers the container alone, the
  // same bytes ExtractUpdateContainer digests as it copies.
  if (DigestToEnd(oFile, abyComputed) <= 0) return -22;
  if (std::memcmp(abyComputed, rt.expected, 16) != 0) return -22;
  rt.valid = true;
  return 0;
}

int extractUpdateContainer() {
  const UpdateBinCheck& rk = UpdateBin();
  return rk.valid ? ExtractUpdateContainer(rk) : -22;
}

int unpackUpdateContainer() {
  const UpdateBinCheck& rk = UpdateBin();
  return rk.valid ? UnpackContainer(rk) : -22;
}

// Each line gets a shell of its own, so a cd or a variable set in one line is gone in the next.
// The first line that does not exit with 0 ends the run. An empty line goes to the shell too and
// counts as success.
int runUpdateScript() {
  std::string sText;
  // The text is read whole before the first line runs, so a script that changes its own file does
  // not alter this run.
  if (!ReadUpdateScript(sText)) return -22;
  std::istringstream oIn(sText);
  std::string sLine;
  while (std::getline(oIn, sLine)) {
    if (!sLine.empty() && sLine[0] == '#') continue;
    if (!runShellCommand(sLine.c_str())) return -22;
  }
  return 0;
}

// Does not ask for a valid check, and the two removals do not depend on each other. An empty
// inFolder means no container was resolved, so there is none to delete.
void removeUpdateFiles() {
  const UpdateBinCheck& rk = UpdateBin();
  std::string sName;
  const int fdFolder = rk.container.inFolder.empty() ? -1 : OpenContainerFolder(rk, sName);
  if (fdFolder >= 0) {
    ::unlinkat(fdFolder, sName.c_str(), 0);
    ::close(fdFolder);
  }
  const int fdStick = OpenStickFolder();
  if (fdStick >= 0) {
    if (!removeEntryAt(fdStick, UpdaterName().c_str())) std::printf("[Update] the updater folder cannot be removed\n");
    ::close(fdStick);
  }
}

// Each stage runs only when the one before gave 0. Past the first test, the clean-up and the sync
// run whatever happened, and the result stays that of the stage that failed.
int installUpdateBin() {
  if (!UpdateBin().valid) return -22;
  int nResult = extractUpdateContainer();
  if (nResult == 0) nResult = unpackUpdateContainer();
  if (nResult == 0) nResult = runUpdateScript();
  removeUpdateFiles();
  runShellCommand("sync");
  return nResult;
}

int installSystemBin() {
  SystemBinCheck& rt = SystemBin();
  if (!rt.valid) return -22;
  FileIdentity tNow;
  if (!Identify(rt.path, tNow) || !(tNow == rt.identity)) return -22;
  // Beside the program file, under the name no list takes and the next start removes.
  const std::string sIncoming = "./" + unfinishedWriteName();
  ::unlink(sIncoming.c_str());
  // The check left the file at the start of the payload. Push and pop keep it there, so a repeated
  // install copies from the same place.
  rt.file.pushPosition();
  const int nCopied = rt.file.copyToFile(sIncoming.c_str());
  rt.file.popPosition();
  if (nCopied != 0) return -5;
  uint8_t abyDigest[16];
  // Digests the copy as read back from its new place, not the stick's file, so damage done while
  // copying is caught as well.
  const bool bSame = DigestFile(sIncoming, abyDigest) && std::memcmp(abyDigest, rt.expected, 16) == 0;
  const int fd = bSame ? ::open(sIncoming.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  const bool bReady = fd >= 0 && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  // Mode and content are settled before the rename, so the final name does not show a half-written
  // or non-executable file. An earlier file of that name is replaced in one step.
  if (!bReady || ::rename(sIncoming.c_str(), kNewProgramFile) != 0) {
    ::unlink(sIncoming.c_str());
    // -22 when the copy could not be verified, -5 when it matched but could not be put in place.
    return bSame ? -5 : -22;
  }
  // The rename is an entry in the folder, so the folder is flushed too. A failure here does not
  // change the result, as the new file already has its name.
  const int fdFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdFolder >= 0) {
    ::fsync(fdFolder);
    ::close(fdFolder);
  }
  return 0;
}

int runSystemUpdate() {
  usbMedia::MediaOperation oOperation;
  // oOperation lives until the function returns, so the claim it stands for spans the whole
  // install.
  if (!oOperation.acquired()) return -11;
  // The count is stopped so that the instrument does not switch itself off during an install.
  // Nothing returns between the two calls, so it is started again whatever the result.
  services::servicePeers().usbMedia.stopAutoPowerOffCount();
  const int nResult = g_bFromUpdateBin ? installUpdateBin() : installSystemBin();
  services::servicePeers().usbMedia.startAutoPowerOffCount();
  return nResult;
}

// Forgets both checks, after which an install gives -22 until a new check passes. The record with
// the open file is closed and cleared field by field; the other is replaced whole.
void resetSystemUpdate() {
  SystemBinCheck& rt = SystemBin();
  rt.file.close();
  rt.path.clear();
  rt.identity = FileIdentity();
  std::memset(rt.header, 0, sizeof rt.header);
  rt.modelCode = 0;
  rt.major = rt.minor = -1;
  std::memset(rt.expected, 0, sizeof rt.expected);
  std::memset(rt.computed, 0, sizeof rt.computed);
  rt.valid = false;
  UpdateBin() = UpdateBinCheck();
  g_bFromUpdateBin = false;
}

}  // namespace systemUpdate
}  // namespace api
