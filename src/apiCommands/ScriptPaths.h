#pragma once
// Paths the script hands the functions that read a file (audio files, chord-variation
// resources, style performances), by the path rule: a relative path from the working
// directory, and only files in the data folder "/home/root/tmp" or on the stick. The song
// functions (loadSmf, saveSmf) follow the same rule inside api::sequencer, which the song list
// shares.
#include <string>

namespace apiCommands {

// True and the file as this machine names it when the path may be read; false when refused
// (printed as "AREA PATH refused: ...").
bool resolveScriptReadPath(const char* path, const char* area, std::string& host);

}  // namespace apiCommands
