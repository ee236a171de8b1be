#pragma once
// The calibration services' file access: whether a file exists, its whole text, and the whole
// text written in place of it atomically (a temporary file beside it, fsync, rename), so a
// power cut leaves the old calibration or the new one, never half of either. Board paths are
// taken as the board names them ("/home/root/tmp/pedalCalibration.json"); the board root is
// put in front here.
#include <string>

namespace calibrationFiles {

bool exists(const char* pszBoardPath);
// False when the file cannot be read.
bool read(const char* pszBoardPath, std::string& rsText);
// False (and nothing replaced) when any step fails.
bool write(const char* pszBoardPath, const std::string& rksText);

}  // namespace calibrationFiles
