#pragma once
// The set lists: 40 stored snapshots of the performance set-up (55 values of appState), one
// JSON file each in the set-list folder on internal flash, and their copy on USB media.
//
// A file is {"SetList Data": {55 keys}, "Version": 1}. Readers take the keys of the key table
// in any order and ignore any other member; a key that is missing or not a number takes its
// default, a number is converted saturating (a fraction truncated toward zero) and clamped to
// the key's range, and then to what its field and consumer take (style and keyboard-set numbers
// 0..65535, part sounds 0..the last sound, effect variations -1..the last variation, the speaker
// EQ 0..7). Files are replaced atomically, so a cut save leaves the old file or the new one.
//
// A recall applies its file in three stages (SetListControl.h): stage 1 selects the style,
// stage 2 follows the style's activation on the engine pump's thread, stage 3 the activation
// message on the UI thread. Each stage reads the file again.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

constexpr int kSetListCount = 40;
constexpr int kSetListKeyCount = 55;
// Larger files are not set lists: they are read as invalid.
constexpr std::size_t kSetListMaxBytes = 64 * 1024;

struct SetListKey {
  const char* key;
  int32_t minimum;
  int32_t maximum;
  int32_t defaultValue;
};
extern const SetListKey setListKeyTable[kSetListKeyCount];

// "SetListData_01.json" .. "SetListData_40.json"; null outside 0..39.
const char* setListFileName(int index);
// The file's path under the board root ("" outside 0..39).
std::string setListFilePath(int index);
// The set-list folder and the backup folder on the stick, under the board root, with their "/".
std::string setListFolderPath();
std::string setListBackupFolderPath();

// Makes the set-list folder (and its parents) when it is missing.
void createSetListFolder();

// Writes the current set-up into file index 0..39: 0, -22 for another index, -5 when the file
// could not be written (printed; the old file stays whole).
int saveSetList(int index);

// Key k (0..54) of a "SetList Data" object, by the rules above (before the field's own limits).
int getSetListNumber(const nlohmann::json& data, int key);

// The three recall stages of file index 0..39. Stage 1 stores the style and keyboard-set
// numbers and requests the style; a missing or invalid file is first written from the current
// set-up. When the file is still invalid after that, nothing is applied, both pending stages
// are cleared and -22 returned. Stages 2 and 3 take every key's default from an invalid file.
// 0, or -22 (also for another index).
int recallSetListStage1(int index);
int recallSetListStage2(int index);
int recallSetListStage3(int index);

// Copies every entry of the set-list folder into the backup folder on the stick, and back
// (merging: entries only on the instrument stay), as "cp -a" does; both folders are opened
// beneath the data folder and the stick folder without following a link: files and folders with
// their times and permission bits, each file replaced atomically; links, devices, pipes and
// sockets are skipped (FolderCopy.h). 0; -22 when the stick is not ready (or the backup folder
// cannot be made); -14 when the source folder cannot be read or an entry could not be copied
// (the others are still copied). After a restore no slot is selected.
int backUpSetLists();
int restoreSetLists();
