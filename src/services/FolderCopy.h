#pragma once
// Copying the entries of one folder into another as "cp -a FROM/* TO/" does, in the form that
// is safe with a folder from outside (a USB stick): regular files of any size and folders, each
// with its permission bits and its access and modification times; a file of the same name in
// the target is replaced atomically (a temporary file beside it, fsynced and renamed over it),
// an entry only in the target stays. Links are not followed and not copied, and neither are
// devices, pipes and sockets: each is named in a line and skipped, and so are the temporary
// files of cut-off writes (FileUtil.h).
#include <string>

// The entries of the open folder nFromFd into the open folder nToFd (neither is closed);
// rksShown names the source folder in the lines printed. 0, or -14 when an entry could not be
// read or written (it is named in a line; the others are still copied).
int copyFolderEntries(int nFromFd, int nToFd, const std::string& rksShown);
