#pragma once
// The factory reset of the user's data: removes the recorded user songs, puts the preset set
// lists back over the user's and removes the settings file (paths under the board root). The
// settings in memory stay, so a later save at power-off writes the file again. UI thread.
//
// No name from the file system ever reaches a shell: files are removed with unlink and copied
// with the atomic writer, then "sync" runs. The folders are opened beneath the data folder
// without following a link, so that a link put in place of one leads the reset nowhere.

// Copies each "/home/root/tmp/Preset_SetList/SetListData_NN.json" (NN 01..98) that exists
// over "/home/root/tmp/SetList/SetListData_NN.json" (the folder made when it is missing);
// numbers without a preset file are skipped. Returns how many copies failed, each printed ("[FactoryReset] ...").
int copyPresetSetLists();

// Removes every file (not folder) in "/home/root/tmp/rec" whose name begins with "UserSong_",
// copies the preset set lists, removes "/home/root/tmp/settingData2.json" and sets the done
// flag. Returns how many steps failed (each printed); 0 when all went well, also when there
// was nothing to remove or copy.
int factoryResetUserData();

// At start-up, before any thread writes: removes the temporary files that a killed write left
// in the data folder, the set-list folder and the song folder. How many went.
int removeUnfinishedWritesAtStart();

void clearFactoryResetDone();
unsigned char isFactoryResetDone();  // 1 once a reset has ended
