#pragma once
// The style performance, keyboard-set and music-style tables, filled at start-up from their
// chunk files and never shrunk. Loaders append; what a file does not hold whole is not
// appended, and a missing file or chunk is reported once ("[Preset] ..."). Every lookup works
// with any count, 0 included; record lookups answer null for an index out of range.
//
// A script may append while the pump and the pages read: a file is read aside, and its
// records join chunks that never move, so a record handed out stays where it is.
#include <string>

#include "app/presets/PresetRecords.h"

// Style performances ("stpf" records and "pxsn" names).
namespace api {
namespace style {
void initialize();  // does nothing: the table starts empty
// Appends the file's records and PXS names; returns the number of records appended.
int appendStylePerformanceData(const char* path);
int size();  // number of style performances
// The n-th style PXS name, "" when n is negative or not below their count.
std::string getPxsName(int n);
int pxsNameCount();
}  // namespace style
}  // namespace api

const SStylePerformance* stylePerformanceAt(int n);
// Byte 33 of record n; 0 when there is none.
int stylePerformanceTempo(int n);

// Keyboard sets ("name" and "data").
void initializeKeyboardSetData();
int appendKeyboardSetData(const char* path);  // the number appended
int getKeyboardSetCount();
const char* getKeyboardSetName(int n);             // "" when out of range
const KeyboardSetRecord* getKeyboardSetData(int n);  // null when out of range

// Music styles ("name", "data" and "pxsn").
void initializeMusicStyleData();
int appendMusicStyleData(const char* path);  // the number appended
int getMusicStyleCount();
// The record, its name first: up to 24 characters, zero-padded but not always terminated.
const MusicStyleRecord* getMusicStyleName(int n);
const SStylePerformance* getMusicStylePerformance(int n);  // null when out of range
// Byte 33 of the current music style (the pages keep the index); 0 when there is none.
int getCurrentMusicStyleTempo();
std::string getMusicStylePxsName(int n);
int musicStylePxsNameCount();

namespace presets {
// Empties all three tables (tests; the instrument never reloads).
void clearPresetTables();
}  // namespace presets
