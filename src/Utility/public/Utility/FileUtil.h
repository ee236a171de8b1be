#pragma once
// Whole-file helpers of the JSON-backed services (settings, set lists, calibrations, USB
// media). Every file the instrument writes goes through writeStringToFile or writeFileIn, which
// replace the file atomically: a power cut, a kill or a failed step leaves either the old file
// whole or the new one, and at worst a temporary file that no list takes and that the next
// start removes.
#include <cstddef>
#include <string>

// True when the file system has an entry at path (a file or a folder).
bool fileExists(const char* pszPath);
bool fileExists(const std::string& sPath);

// The whole content of the file, byte for byte; empty when it cannot be opened or read.
std::string readFileToString(const std::string& sPath);

enum EReadFileResult : int {
  ReadFile_Ok = 0,
  ReadFile_CannotOpen = 1,  // missing, a folder, no permission or a read error
  ReadFile_TooLarge = 2,    // longer than the cap; rsText is left empty
};
// The whole content into rsText, at most uMaxBytes of it: a longer file is not read.
EReadFileResult readFileToString(const std::string& sPath, std::string& rsText, std::size_t uMaxBytes);
// The same for the file named rksName in the open folder; a link there is not followed.
EReadFileResult readFileIn(int nFolderFd, const std::string& rksName, std::string& rsText, std::size_t uMaxBytes);

// The steps of an atomic write, in their order.
enum EFileWriteStep : int {
  FileWriteStep_Open = 0,      // create the temporary file
  FileWriteStep_Write = 1,     // write the text (each write call)
  FileWriteStep_Sync = 2,      // fsync the temporary file
  FileWriteStep_Close = 3,     // close it
  FileWriteStep_Rename = 4,    // rename it over the target
  FileWriteStep_SyncDir = 5,   // fsync the folder
  FileWriteStep_Count = 6,
};

// Replaces the file at path by text: writes a temporary file beside it, fsyncs it, checks its
// close, renames it over path and fsyncs the folder. False on any failure, with a diagnostic
// ("[File] ..."); the old file then stays whole and the temporary file is removed.
bool writeStringToFile(const std::string& sPath, const std::string& sText);
// The same for the bytes of a file named rksName in the open folder (a link of that name is
// replaced, never followed): 0, or the errno of the step that failed (that step into
// *peFailed when given), printed with rksShown as the file's name.
int writeFileIn(int nFolderFd, const std::string& rksName, const void* pkvData, std::size_t uSize,
                const std::string& rksShown, EFileWriteStep* peFailed = nullptr);

// The temporary files of every atomic writer (these two and the chunk file's copy) are named
// ".m52600-part-RUN-N": hidden, and taken by no list (the song list takes "UserSong_" names,
// the stick's file list playable extensions, the set lists their own forty names). RUN is
// drawn once per process, so that a write of this process is never taken for the leftover of
// a process that was killed.
std::string unfinishedWriteName();
// A temporary file of any process, or one of the names the writers of earlier versions left
// ("NAME.tmpPID-N").
bool isUnfinishedWriteName(const char* pszName);
// Removes the temporary files that other processes left in the open folder: how many went.
int removeUnfinishedWrites(int nFolderFd);
