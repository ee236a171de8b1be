#pragma once
// Whole-file helpers of the JSON-backed services (settings, set lists, calibrations, USB
// media). Every file the instrument writes goes through writeStringToFile, which replaces the
// file atomically: a power cut or a failed step leaves either the old file whole or the new one.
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

// Replaces the file at path by text: writes a temporary file beside it, fsyncs it, checks its
// close, renames it over path and fsyncs the folder. False on any failure, with a diagnostic
// ("[File] ..."); the old file then stays whole and the temporary file is removed.
bool writeStringToFile(const std::string& sPath, const std::string& sText);

// The steps of writeStringToFile, in their order.
enum EFileWriteStep : int {
  FileWriteStep_Open = 0,      // create the temporary file
  FileWriteStep_Write = 1,     // write the text (each write call)
  FileWriteStep_Sync = 2,      // fsync the temporary file
  FileWriteStep_Close = 3,     // close it
  FileWriteStep_Rename = 4,    // rename it over the target
  FileWriteStep_SyncDir = 5,   // fsync the folder
  FileWriteStep_Count = 6,
};
// The fault seam of writeStringToFile (tests): called before each step; a non-zero result is
// taken as that step's errno and the step fails. Null (the default) lets every step run.
using FileWriteFaultHook = int (*)(EFileWriteStep eStep);
void setFileWriteFaultHook(FileWriteFaultHook pfnHook);
