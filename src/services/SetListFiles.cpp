/*
 * Saves the current set-up as a JSON file per slot, brings it back in three stages, and copies the
 * files to and from the USB stick. The key table is shared by both directions: saveSetList writes
 * one member per row, and getSetListNumber finds, defaults and limits the same member on reading.
 * The stages keep nothing between them, as each reads the file anew through ReadData. Only stage 1
 * rejects an invalid file, so it has to run before the other two.
 */
#include "services/SetListFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "Utility/FileUtil.h"
#include "Utility/PathRule.h"
#include "app/BoardRoot.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "services/FolderCopy.h"
#include "services/SetListControl.h"
#include "services/UiCalls.h"
#include "services/UsbMedia.h"

using nlohmann::json;

namespace {

// Marks an upper end that the table cannot know; the recall stages clamp such keys again to what
// the synth or the field takes.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
constexpr const char* kSetListFolder = "/home/root/tmp/SetList/";
constexpr const char* kBackupFolder = "/home/root/usb/TM-62/SetList/";
constexpr const char* kDataMember = "SetList Data";

// The key indices by what they hold.
enum Key : int {
  // Each value is a row of setListKeyTable, one less than the number in the key's name: Key_Tempo
  // is 48 and its row is "49_Tempo". A group is named by its first key, so a row added in between
  // shifts all that follow.
  Key_Style = 0,
  Key_KeyboardSet = 1,
  Key_PartSound = 2,  // 7 keys, parts in lower-first order
  Key_StyleSoundChange = 9,
  Key_StyleVolume = 10,
  Key_KeyboardSetVolume = 11,
  Key_OtherPartsVolume = 12,
  Key_PartVolume = 13,  // 12 keys
  Key_PartMute = 25,    // 8 keys
  Key_UpperPartsOctave = 33,
  Key_PartOctave = 34,  // 4 keys
  Key_Effect1Variation = 38,
  Key_Effect1Send = 39,  // 4 keys
  Key_Effect2Variation = 43,
  Key_Effect2Send = 44,  // 4 keys
  Key_Tempo = 48,
  Key_Transpose = 49,
  Key_Split = 50,
  Key_SplitPoint = 51,
  Key_Ensemble = 52,
  Key_SpeakerEq = 53,
  Key_MetronomeVolume = 54,
};

// The per-part key groups list the Lower part first, then Upper1-3 and the rest in order.
constexpr int kLowerFirst[12] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
// The key of a part in a group that starts at key `first`.
int PartKey(int first, int part) {
  // Searches for the part, since the file order differs from the part numbers: part 3 (Lower)
  // gives first + 0, part 0 gives first + 1, part 4 gives first + 4. The first 4, 7 and 8 entries
  // of the list hold just the parts below 4, 7 and 8, so one list serves the shorter groups too.
  for (int i = 0; i < 12; ++i)
    if (kLowerFirst[i] == part) return first + i;
  return first;
}

constexpr int kLargestStyleNumber = 65535;
constexpr int kLargestSpeakerEq = 7;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

const char* const kFileNames[kSetListCount] = {
    "SetListData_01.json", "SetListData_02.json", "SetListData_03.json", "SetListData_04.json",
    "SetListData_05.json", "SetListData_06.json", "SetListData_07.json", "SetListData_08.json",
    "SetListData_09.json", "SetListData_10.json", "SetListData_11.json", "SetListData_12.json",
    "SetListData_13.json", "SetListData_14.json", "SetListData_15.json", "SetListData_16.json",
    "SetListData_17.json", "SetListData_18.json", "SetListData_19.json", "SetListData_20.json",
    "SetListData_21.json", "SetListData_22.json", "SetListData_23.json", "SetListData_24.json",
    "SetListData_25.json", "SetListData_26.json", "SetListData_27.json", "SetListData_28.json",
    "SetListData_29.json", "SetListData_30.json", "SetListData_31.json", "SetListData_32.json",
    "SetListData_33.json", "SetListData_34.json", "SetListData_35.json", "SetListData_36.json",
    "SetListData_37.json", "SetListData_38.json", "SetListData_39.json", "SetListData_40.json",
};

bool ValidIndex(int index) { return index >= 0 && index < kSetListCount; }

// The value written for key k: the same field its recall stores into.
int WrittenValue(int k) {
  // The inverse of PartKey, and the two must stay in step or values change parts between save and
  // recall. Key 15 is 15 - 13 = 2 into the volumes, kLowerFirst[2] is part 1, and the row is
  // "16_Upper2 Part Volume".
  if (k >= Key_PartSound && k < Key_PartSound + 7) return getPartSoundSetting(kLowerFirst[k - Key_PartSound]);
  if (k >= Key_PartVolume && k < Key_PartVolume + 12) return getPartVolumeSetting(kLowerFirst[k - Key_PartVolume]);
  if (k >= Key_PartMute && k < Key_PartMute + 8) return getPartMuteSetting(kLowerFirst[k - Key_PartMute]);
  if (k >= Key_PartOctave && k < Key_PartOctave + 4) return getPartOctaveSetting(kLowerFirst[k - Key_PartOctave]);
  if (k >= Key_Effect1Send && k < Key_Effect1Send + 4) return getEffect1Send(kLowerFirst[k - Key_Effect1Send]);
  if (k >= Key_Effect2Send && k < Key_Effect2Send + 4) return getEffect2Send(kLowerFirst[k - Key_Effect2Send]);
  switch (k) {
    case Key_Style: return getStyleNumber();
    case Key_KeyboardSet: return getKeyboardSetNumber();
    case Key_StyleSoundChange: return getStyleSoundChange();
    case Key_StyleVolume: return getStyleVolume();
    case Key_KeyboardSetVolume: return getKeyboardSetVolume();
    case Key_OtherPartsVolume: return getOtherPartsVolume();
    case Key_UpperPartsOctave: return getUpperPartsOctave();
    case Key_Effect1Variation: return getEffect1Variation();
    case Key_Effect2Variation: return getEffect2Variation();
    case Key_Tempo: return getTempoSetting();
    case Key_Transpose: return getTransposeSetting();
    case Key_Split: return getSplitSetting();
    case Key_SplitPoint: return getSplitPointSetting();
    case Key_Ensemble: return getEnsembleSetting();
    case Key_SpeakerEq: return getSpeakerEqSetting();
    case Key_MetronomeVolume: return getMetronomeLevelSetting();
    default: return 0;
  }
}

// A JSON number as a signed 32-bit value: integers saturate, fractions truncate toward zero.
int32_t Saturate(const json& v) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Tested before the signed case because the library counts unsigned numbers as integers too, and
  // one above the 64-bit signed range would wrap when read as int64_t. 3000000000 becomes
  // 2147483647 here.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    return u > uint64_t(kMax) ? kMax : int32_t(u);
  }
  if (v.is_number_integer()) {
    const int64_t s = v.get<int64_t>();
    return s > kMax ? kMax : (s < kMin ? kMin : int32_t(s));
  }
  const double d = v.get<double>();
  if (std::isnan(d)) return 0;
  // Both ends are checked before the cast, since converting a double that does not fit an int32_t
  // is undefined. 1e12 gives the maximum, -2.7 gives -2.
  if (d >= double(kMax)) return kMax;
  if (d <= double(kMin)) return kMin;
  return int32_t(d);
}

// The "SetList Data" object of the file, or null when the file does not hold a valid set list.
// A missing file is first written from the current set-up.
json ReadData(int index, bool& rbValid) {
  const std::string sPath = setListFilePath(index);
  if (!fileExists(sPath)) saveSetList(index);
  std::string sText;
  // Stays false through every early return below; those return an empty object, from which
  // getSetListNumber yields the defaults.
  rbValid = false;
  if (readFileToString(sPath, sText, kSetListMaxBytes) != ReadFile_Ok) return json::object();
  // With exceptions turned off a syntax error gives a discarded value instead of a throw, so it
  // has to be checked before use.
  json root = json::parse(sText, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return json::object();
  auto it = root.find(kDataMember);
  if (it == root.end() || !it->is_object()) return json::object();
  rbValid = true;
  return std::move(*it);
}

int Value(const json& data, int key) { return getSetListNumber(data, key); }

int SoundValue(const json& data, int key) {
  // The inner max keeps the upper end from falling below 0, where Clamp would return a negative
  // sound number.
  return Clamp(Value(data, key), 0, std::max(0, api::synth::getSoundMaxNum()));
}
int VariationValue(const json& data, int key) {
  // The last index is one below the list's size: 10 variations allow -1..9, and an empty list
  // leaves only -1.
  return Clamp(Value(data, key), -1, api::synth::getEffectVariationListMax() - 1);
}

// The set-list folder beneath the data folder, or the backup folder beneath the stick folder,
// opened without following a link (made when asked).
int OpenSetListFolder(bool bCreate) { return openFolderBeneath(app::boardPath(kBoardDataFolder), "SetList", bCreate); }
// Does not create the folder, so backUpSetLists has the stick's default directories made before it
// comes here.
int OpenBackupFolder() { return openFolderBeneath(app::boardPath(kBoardStickFolder), "TM-62/SetList", false); }

// Every entry of one open folder into another (FolderCopy.h), closing both; -14 when the
// source folder cannot be opened or an entry could not be copied.
int CopyAndClose(int fdFrom, int fdTo, const std::string& rksShown) {
  // Takes over both descriptors: the callers pass them straight from opening and keep no copy. The
  // result is held back so that both are closed whether or not the copy worked; a negative one was
  // never open.
  const int nResult = copyFolderEntries(fdFrom, fdTo, rksShown);
  if (fdFrom >= 0) close(fdFrom);
  if (fdTo >= 0) close(fdTo);
  return nResult;
}

}  // namespace

// clang-format off
const SetListKey setListKeyTable[kSetListKeyCount] = {
    {"01_Style Number", 0, kNoLimit, 0},
    {"02_KeyboardSet Number", 0, kNoLimit, 0},
    {"03_Lower Part Number", 0, kNoLimit, 0},
    {"04_Upper1 Part Number", 0, kNoLimit, 0},
    {"05_Upper2 Part Number", 0, kNoLimit, 0},
    {"06_Upper3 Part Number", 0, kNoLimit, 0},
    {"07_Drum Part Number", 0, kNoLimit, 0},
    {"08_Percussion Part Number", 0, kNoLimit, 0},
    {"09_Bass Part Number", 0, kNoLimit, 0},
    {"10_Style Sound Change", 0, 1, 0},
    {"11_Style Volume", 0, 127, 127},
    {"12_KeyboardSet Volume", 0, 127, 127},
    {"13_Other Parts Volume", 0, 127, 127},
    {"14_Lower Part Volume", 0, 127, 127},
    {"15_Upper1 Part Volume", 0, 127, 127},
    {"16_Upper2 Part Volume", 0, 127, 127},
    {"17_Upper3 Part Volume", 0, 127, 127},
    {"18_Drum Part Volume", 0, 127, 127},
    {"19_Percussion Part Volume", 0, 127, 127},
    {"20_Bass Part Volume", 0, 127, 127},
    {"21_Accompany1 Part Volume", 0, 127, 127},
    {"22_Accompany2 Part Volume", 0, 127, 127},
    {"23_Accompany3 Part Volume", 0, 127, 127},
    {"24_Accompany4 Part Volume", 0, 127, 127},
    {"25_Accompany5 Part Volume", 0, 127, 127},
    {"26_Lower Part Mute", 0, 1, 0},
    {"27_Upper1 Part Mute", 0, 1, 0},
    {"28_Upper2 Part Mute", 0, 1, 0},
    {"29_Upper3 Part Mute", 0, 1, 0},
    {"30_Drum Part Mute", 0, 1, 0},
    {"31_Percussion Part Mute", 0, 1, 0},
    {"32_Bass Part Mute", 0, 1, 0},
    {"33_Other Parts Mute", 0, 1, 0},
    {"34_Upper Parts Octave", -2, 2, 0},
    {"35_Lower Part Octave", -2, 2, 0},
    {"36_Upper1 Part Octave", -2, 2, 0},
    {"37_Upper2 Part Octave", -2, 2, 0},
    {"38_Upper3 Part Octave", -2, 2, 0},
    {"39_Effect1 Variation", -1, kNoLimit, -1},
    {"40_Effect1 Lower Send", 0, 127, 127},
    {"41_Effect1 Upper1 Send", 0, 127, 127},
    {"42_Effect1 Upper2 Send", 0, 127, 127},
    {"43_Effect1 Upper3 Send", 0, 127, 127},
    {"44_Effect2 Variation", -1, kNoLimit, -1},
    {"45_Effect2 Lower Send", 0, 127, 127},
    {"46_Effect2 Upper1 Send", 0, 127, 127},
    {"47_Effect2 Upper2 Send", 0, 127, 127},
    {"48_Effect2 Upper3 Send", 0, 127, 127},
    {"49_Tempo", 30, 240, 120},
    {"50_Transpose", -12, 12, 0},
    {"51_Split", 0, 1, 0},
    {"52_Split Point", 0, 127, 60},
    {"53_Ensemble", 0, 1, 0},
    {"54_Speaker EQ", 0, kNoLimit, 0},
    {"55_Metronome Volume", 0, 127, 127},
};
// clang-format on

const char* setListFileName(int index) { return ValidIndex(index) ? kFileNames[index] : nullptr; }

std::string setListFolderPath() { return app::boardPath(kSetListFolder); }
std::string setListBackupFolderPath() { return app::boardPath(kBackupFolder); }

std::string setListFilePath(int index) {
  return ValidIndex(index) ? setListFolderPath() + kFileNames[index] : std::string();
}

void createSetListFolder() {
  // Asking for creation is what makes the folder; the descriptor itself is not needed and is
  // closed again.
  const int fd = OpenSetListFolder(true);
  if (fd < 0) std::printf("[SetList] cannot make %s: %s\n", setListFolderPath().c_str(), std::strerror(errno));
  else close(fd);
}

int saveSetList(int index) {
  if (!ValidIndex(index)) return -22;
  json data = json::object();
  // Walks the table, so a new row also needs its case in WrittenValue or it is stored as 0. The
  // library sorts members by name, and the two-digit prefixes keep the file in table order.
  for (int k = 0; k < kSetListKeyCount; ++k) data[setListKeyTable[k].key] = WrittenValue(k);
  json root = json::object();
  root[kDataMember] = std::move(data);
  root["Version"] = 1;
  const std::string sText = root.dump(2) + "\n";
  // The folder is expected to exist already, from createSetListFolder at start-up; if it does not,
  // the save fails with -5.
  const int fdFolder = OpenSetListFolder(false);
  // errno is read right after the failed open, before another call can change it.
  const int nError = fdFolder < 0 ? errno : writeFileIn(fdFolder, kFileNames[index], sText.data(), sText.size(), setListFilePath(index));
  if (fdFolder >= 0) close(fdFolder);
  if (nError != 0) {
    std::printf("[SetList] cannot store %s\n", kFileNames[index]);
    return -5;
  }
  return 0;
}

int getSetListNumber(const json& data, int key) {
  if (key < 0 || key >= kSetListKeyCount) return 0;
  const SetListKey& rk = setListKeyTable[key];
  if (!data.is_object()) return rk.defaultValue;
  auto it = data.find(rk.key);
  if (it == data.end() || !it->is_number()) return rk.defaultValue;
  // Converted first, then limited: a tempo of 300.9 becomes 300 and then 240. A tempo written as a
  // string never gets here and yields the default 120.
  return Clamp(Saturate(*it), rk.minimum, rk.maximum);
}

int recallSetListStage1(int index) {
  if (!ValidIndex(index)) return -22;
  bool bValid = false;
  json data = ReadData(index, bValid);
  if (!bValid) {
    // An unusable file is replaced by the current set-up and read once more. There is no third
    // try, so a folder that cannot be written ends in the failure branch below.
    if (saveSetList(index) == 0)
      std::printf("[SetList] %s is no set list: stored anew from the current set-up\n", kFileNames[index]);
    data = ReadData(index, bValid);
  }
  if (!bValid) {
    std::printf("[SetList] %s cannot be read\n", kFileNames[index]);
    // StartRecall set the flags before this stage; left standing, they would let stages 2 and 3
    // apply defaults over the current set-up.
    clearSetListPending();
    return -22;
  }
  // Both numbers must be stored before changeStyleFromAppState, which reads the style number back
  // from the state. The keyboard set is selected later, in applySetListStage2.
  setStyleNumber(Clamp(Value(data, Key_Style), 0, kLargestStyleNumber));
  setKeyboardSetNumber(Clamp(Value(data, Key_KeyboardSet), 0, kLargestStyleNumber));
  changeStyleFromAppState();
  return 0;
}

int recallSetListStage2(int index) {
  if (!ValidIndex(index)) return -22;
  bool bValid = false;
  const json data = ReadData(index, bValid);
  // Counts in part numbers while the file lists Lower first: part 0 reads key 14, "15_Upper1 Part
  // Volume", and part 3 reads key 13.
  for (int part = 0; part < 12; ++part) storePartVolumeSetting(part, Value(data, PartKey(Key_PartVolume, part)));
  for (int part = 0; part < 8; ++part) setPartMuteSetting(part, Value(data, PartKey(Key_PartMute, part)));
  for (int part = 0; part < 3; ++part) storePartOctaveSetting(part, Value(data, PartKey(Key_PartOctave, part)));
  setPartOctaveSetting(3, Value(data, PartKey(Key_PartOctave, 3)));
  setUpperPartsOctave(Value(data, Key_UpperPartsOctave));
  setTransposeSetting(Value(data, Key_Transpose));
  setSplitSetting(Value(data, Key_Split));
  storeSplitPointSetting(Value(data, Key_SplitPoint));
  setEnsembleSetting(Value(data, Key_Ensemble));
  // Only stored here; applySetListStage3 passes it on to the amplifier. The table sets no upper
  // end, so a 12 in the file is brought down to 7 at this point.
  storeSpeakerEqSetting(Clamp(Value(data, Key_SpeakerEq), 0, kLargestSpeakerEq));
  storeMetronomeLevelSetting(Value(data, Key_MetronomeVolume));
  return 0;
}

int recallSetListStage3(int index) {
  if (!ValidIndex(index)) return -22;
  bool bValid = false;
  const json data = ReadData(index, bValid);
  // Only stored as well; applySetListStage3 resends the tempo once this function has returned.
  storeTempoSetting(Value(data, Key_Tempo));
  storeOtherPartsVolume(Value(data, Key_OtherPartsVolume));
  setStyleVolume(Value(data, Key_StyleVolume));
  setKeyboardSetVolume(Value(data, Key_KeyboardSetVolume));
  setEffect1Variation(VariationValue(data, Key_Effect1Variation));
  for (int part = 0; part < 4; ++part) setEffect1Send(part, Value(data, PartKey(Key_Effect1Send, part)));
  setEffect2Variation(VariationValue(data, Key_Effect2Variation));
  for (int part = 0; part < 4; ++part) setEffect2Send(part, Value(data, PartKey(Key_Effect2Send, part)));
  // The stored number may come from a larger sound list, so SoundValue limits it to the sounds
  // present now.
  for (int part = 0; part < 7; ++part) services::uiCalls().setPartSound(part, SoundValue(data, PartKey(Key_PartSound, part)));
  setStyleSoundChange(Value(data, Key_StyleSoundChange));
  return 0;
}

int backUpSetLists() {
  if (api::usbMedia::getUsbMediaState() != api::usbMedia::UsbMediaReady) return -22;
  // Has to come before the copy, because OpenBackupFolder only opens what is there.
  if (api::usbMedia::createDefaultDirectories() != 0) return -22;
  return CopyAndClose(OpenSetListFolder(false), OpenBackupFolder(), setListFolderPath());
}

int restoreSetLists() {
  if (api::usbMedia::getUsbMediaState() != api::usbMedia::UsbMediaReady) return -22;
  // The target is created if need be, so a restore also works when the set-list folder is gone.
  const int nResult = CopyAndClose(OpenBackupFolder(), OpenSetListFolder(true), setListBackupFolderPath());
  if (nResult != 0) return nResult;
  // The files behind the slots may have changed, so the old selection is dropped together with any
  // pending stage; the indicators are redrawn after that, to show no slot lit.
  resetSetListSelection();
  showSetListIndicators();
  return 0;
}
