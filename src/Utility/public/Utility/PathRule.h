#pragma once
// The one rule for paths that come from outside the program: a script's argument, a line of a
// stored list (the song list, the stick's file list), the stick itself and an update container.
// Such a path names a place on the board. It is resolved as the kernel would walk it (a
// relative path from its scope's base folder, ".", ".." and every symbolic link on the way,
// a link's absolute target taken from the board's "/") and used only when it then lies inside
// one of the folders its scope allows; otherwise it is refused with a line in the area's style
// ("[Seq] ... refused: ..."). The result names no link, so opening it without following links
// opens what was checked. On the host every board path lies under the board root, which bounds
// the walk as "/" does on the board.
//
// Folders the program deletes in or fills are opened beneath a trusted folder of the board one
// component at a time without following a link (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it, else openat with O_NOFOLLOW | O_DIRECTORY), and
// emptied entry by entry by the program itself: a link found there is removed as a link.
#include <string>
#include <vector>

// The board folders that scopes name.
constexpr const char* kBoardDataFolder = "/home/root/tmp";      // the preset folder, the working directory
constexpr const char* kBoardSongFolder = "/home/root/tmp/rec";  // the recorded songs
constexpr const char* kBoardStickFolder = "/home/root/usb";     // where the stick is mounted

struct PathScope {
  std::string root;                  // the host folder that stands for the board's "/" ("" on the board)
  std::string base;                  // the board folder a relative path starts from
  std::vector<std::string> folders;  // the board folders the path may lead into
  const char* area;                  // the message prefix, "[Seq]"
};

struct ResolvedPath {
  std::string board;     // the board path, without links, "." or ".."
  std::string host;      // what it is on this machine: the root and the board path
  std::size_t folder = 0;  // the scope's folder that holds it
  std::string folderHost;  // that folder resolved, on this machine
  std::string inFolder;  // the part below that folder ("" when it is the folder itself)
};

// Resolves the path in its scope: true and the result when it lies inside one of the scope's
// folders (the last components may be missing: a file to create), false with the refusal
// printed when the path is null, empty, too long, loops through links, climbs out of a
// missing folder or ends outside.
bool resolveInScope(const char* pszPath, const PathScope& rkScope, ResolvedPath& rtOut);

// The folder rksRelative ("a/b", no "." or "..") beneath the host folder rksBase, opened
// without following a link on the way; missing folders are made (0755) when bCreate, the base
// and its parents too (it is the board's own: those are made as "mkdir -p" would). The
// descriptor (O_CLOEXEC), or -1 with errno (ELOOP for a link).
int openFolderBeneath(const std::string& rksBase, const std::string& rksRelative, bool bCreate);
// The same beneath an open folder (which stays open).
int openFolderBelow(int nBaseFd, const std::string& rksRelative, bool bCreate);
// A resolved path that names a folder, opened as above; and the folder that holds its last
// component.
int openResolvedFolder(const ResolvedPath& rkPath, bool bCreate);
int openResolvedParent(const ResolvedPath& rkPath, bool bCreate);
// The last component of a resolved path below its folder ("" for the folder itself).
std::string resolvedName(const ResolvedPath& rkPath);

// Removes the entry of the folder: a file or a link as itself, a folder emptied first, entry
// by entry, at most kMaxFolderDepth levels deep. True when it is gone (also when it was not
// there).
constexpr int kMaxFolderDepth = 64;
bool removeEntryAt(int nFolderFd, const char* pszName);
// Removes every entry of the open folder as removeEntryAt does; true when all went.
bool emptyFolderAt(int nFolderFd);

// The names in the open folder, in the folder's order, without "." and "..".
std::vector<std::string> folderEntries(int nFolderFd);

// The kernel's openat2 is tried first unless turned off here (tests run both ways).
void setOpenat2Allowed(bool bAllowed);
