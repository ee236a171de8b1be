#pragma once
// The board root: "/" on the board; on the host the --board-root folder that stands in for
// the board's file system. Every absolute board path is prefixed with it at use.
#include <string>

namespace app {

// Checks the folder once and keeps it: it must exist, be absolute, not be "/" and hold only
// A-Z a-z 0-9 . _ / - (it is spliced into shell lines). Trailing slashes are dropped. Prints
// why and returns false when refused; the root then stays as it was.
bool setBoardRoot(const char* pszFolder);
// "" on the board.
const std::string& boardRoot();
// The board's absolute path under the root ("/home/root/tmp/x" -> ROOT/home/root/tmp/x).
std::string boardPath(const char* pszAbsolute);
// The board's preset folder, the process's working directory.
constexpr const char* kPresetFolder = "/home/root/tmp/";
// Changes the working directory to the preset folder under the root; false (and printed)
// when it cannot.
bool enterPresetFolder();

}  // namespace app
