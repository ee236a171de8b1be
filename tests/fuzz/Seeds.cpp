#include "fuzz/Seeds.h"

#include <stdlib.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "fxfix/FxVariationFile.h"
#include "presetfix/DemoPresets.h"
#include "smffix/SmfFixture.h"
#include "soundfix/SoundSet.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"
#include "updatefix/UpdateFixture.h"

namespace fuzz {

namespace {

using namespace stylefix;

std::vector<TInput> FixtureStyles() {
  return {MakePopStyle().Build(), MakeWaltzStyle().Build(), MakeGuitarStyle().Build()};
}

// MIDI input: byte 0 picks the style (bit 0) and the bytes per step (bits 1-2), the rest is
// what arrives on the engine's input.
std::vector<TInput> MidiSeeds() {
  const TInput vChords = {0x90, 48, 100, 0x90, 52, 90, 0x90, 55, 80, 0x80, 48, 0, 0x90, 53, 100, 0x80, 52, 0,
                          0x90, 57, 100, 0x80, 55, 64, 0x90, 60, 100};
  const TInput vCommands = {0xB5, 0x52, 70, 0xB5, 0x52, 6, 0xB5, 0x52, 72, 0xB5, 0x52, 8, 0xB5, 0x52, 63,
                            0xB5, 0x52, 127, 0xB5, 83, 100, 0xB5, 0x52, 17, 0xB5, 0x52, 75, 0xB5, 0x52, 11};
  const TInput vSelections = {0xB5, 0x00, 0x00, 0xC5, 0x01, 0xC5, 0x00, 0xC5, 0x01, 0xC5, 0x00, 0xC5, 0x01};
  const TInput vMixed = {0xF0, 0x43, 0x10, 0x4C, 0xF7, 0x90, 48, 100, 52, 100, 0xF8, 55, 100, 0xB5, 0x52,
                         64, 0xC5, 1, 0xE0, 0, 64, 0xB0, 64, 127, 0xFF, 0xB5, 0x52, 125};
  std::vector<TInput> vSeeds;
  for (uint8_t byMode : {0, 3, 5, 6}) {
    for (const TInput* pkv : {&vChords, &vCommands, &vSelections, &vMixed}) {
      TInput v{byMode};
      v.insert(v.end(), pkv->begin(), pkv->end());
      vSeeds.push_back(v);
    }
  }
  return vSeeds;
}

std::vector<TInput> ChoVarFiles() {
  CChoVarFile oFile;
  oFile.AddResource(kPopStyleName, MakePopStyle().Build());
  oFile.AddResource(kWaltzStyleName, MakeWaltzStyle().Build());
  CChoVarFile oGuitar;
  oGuitar.AddResource(kGuitarStyleName, MakeGuitarStyle().Build());
  return {oFile.Encode(), oGuitar.Encode()};
}

// The two pools of each fixture style, as they lie in the resource.
std::vector<TInput> Pools() {
  std::vector<TInput> vSeeds;
  for (CStyleBuilder oBuilder : {MakePopStyle(), MakeWaltzStyle(), MakeGuitarStyle()}) {
    SStyleLayout tLayout;
    const TInput vRes = oBuilder.Build(&tLayout);
    vSeeds.emplace_back(vRes.begin() + tLayout.tDecoderPool.dwClassId, vRes.begin() + tLayout.tDecoderPool.dwEnd);
    vSeeds.emplace_back(vRes.begin() + tLayout.tChoVarPool.dwClassId, vRes.begin() + tLayout.tChoVarPool.dwEnd);
  }
  return vSeeds;
}

// A small file of each preset kind, behind the byte that picks its loader.
std::vector<TInput> PresetFiles() {
  std::vector<TInput> vSeeds;
  const std::vector<std::vector<uint8_t>> vFiles = {presetfix::MakeStylePerformanceFile(2, 2).Encode(),
                                                    presetfix::MakeKeyboardSetFile(2).Encode(),
                                                    presetfix::MakeMusicStyleFile(3, 2).Encode()};
  for (size_t i = 0; i < vFiles.size(); ++i) {
    TInput v{uint8_t(i)};
    v.insert(v.end(), vFiles[i].begin(), vFiles[i].end());
    vSeeds.push_back(v);
  }
  return vSeeds;
}

// The two demo songs, and the first with running status.
std::vector<TInput> SmfFiles() {
  smffix::SFile oRunning = smffix::DemoSong(1);
  oRunning.runningStatus = true;
  return {smffix::Encode(smffix::DemoSong(1)), smffix::Encode(smffix::DemoSong(2)), smffix::Encode(oRunning)};
}

// Settings files written by hand: the defaults, one with every value at a range's end and
// fractions, one with members of the wrong types and one that is cut short.
std::vector<TInput> SettingsFiles() {
  const char* const kapszFiles[] = {
      ("{\"Setting Data\": {\"01_Keyboard Touch Response\": 1, \"02_PitchBend Range\": -1, \"03_Pedal Function\": 1, "
       "\"04_Pedal Polarity\": 0, \"05_Master Tune\": 0, \"06_Chord Detection\": 0, \"07_Scale Note\": 0, "
       "\"08_Upper Scale Type\": -1, \"09_Style Scale Type\": 0, \"10_C Detune\": 0, \"11_C# Detune\": 0, "
       "\"12_D Detune\": 0, \"13_D# Detune\": 0, \"14_E Detune\": 0, \"15_F Detune\": 0, \"16_F# Detune\": 0, "
       "\"17_G Detune\": 0, \"18_G# Detune\": 0, \"19_A Detune\": 0, \"20_A# Detune\": 0, \"21_B Detune\": 0, "
       "\"22_Tap AutoStart\": 1, \"23_MIDI Clock\": 0, \"24_Local Control\": 1, \"25_AudioIn Level\": 100, "
       "\"26_USB LoopBack\": 1, \"27_AutoPowerOff\": 3, \"28_BatteryType\": 0}}"),
      ("{\"Setting Data\": {\"01_Keyboard Touch Response\": 129.9, \"02_PitchBend Range\": -1.5, \"03_Pedal Function\": 3, "
       "\"05_Master Tune\": -50, \"06_Chord Detection\": 4, \"08_Upper Scale Type\": 10, \"10_C Detune\": -99, "
       "\"21_B Detune\": 99, \"25_AudioIn Level\": 127, \"26_USB LoopBack\": 255, \"27_AutoPowerOff\": 5}}"),
      ("{\"Setting Data\": {\"01_Keyboard Touch Response\": \"1\", \"02_PitchBend Range\": true, \"03_Pedal Function\": null, "
       "\"05_Master Tune\": [0], \"27_AutoPowerOff\": 1e300, \"26_USB LoopBack\": -0.5}, \"Other\": 1}"),
      "{\"Setting Data\": {\"01_Keyboard Touch Response\": 1, \"02_PitchBe",
  };
  std::vector<TInput> vSeeds;
  for (const char* psz : kapszFiles) vSeeds.emplace_back(psz, psz + std::char_traits<char>::length(psz));
  return vSeeds;
}

// Set-list files written by hand: every key at an ordinary value, one with values at and past
// the ends of their ranges and fractions, one with members of the wrong types, and one cut short.
std::vector<TInput> SetListFiles() {
  const char* const kapszKeys[] = {
      "01_Style Number", "02_KeyboardSet Number", "03_Lower Part Number", "04_Upper1 Part Number",
      "05_Upper2 Part Number", "06_Upper3 Part Number", "07_Drum Part Number", "08_Percussion Part Number",
      "09_Bass Part Number", "10_Style Sound Change", "11_Style Volume", "12_KeyboardSet Volume",
      "13_Other Parts Volume", "14_Lower Part Volume", "15_Upper1 Part Volume", "16_Upper2 Part Volume",
      "17_Upper3 Part Volume", "18_Drum Part Volume", "19_Percussion Part Volume", "20_Bass Part Volume",
      "21_Accompany1 Part Volume", "22_Accompany2 Part Volume", "23_Accompany3 Part Volume",
      "24_Accompany4 Part Volume", "25_Accompany5 Part Volume", "26_Lower Part Mute", "27_Upper1 Part Mute",
      "28_Upper2 Part Mute", "29_Upper3 Part Mute", "30_Drum Part Mute", "31_Percussion Part Mute",
      "32_Bass Part Mute", "33_Other Parts Mute", "34_Upper Parts Octave", "35_Lower Part Octave",
      "36_Upper1 Part Octave", "37_Upper2 Part Octave", "38_Upper3 Part Octave", "39_Effect1 Variation",
      "40_Effect1 Lower Send", "41_Effect1 Upper1 Send", "42_Effect1 Upper2 Send", "43_Effect1 Upper3 Send",
      "44_Effect2 Variation", "45_Effect2 Lower Send", "46_Effect2 Upper1 Send", "47_Effect2 Upper2 Send",
      "48_Effect2 Upper3 Send", "49_Tempo", "50_Transpose", "51_Split", "52_Split Point", "53_Ensemble",
      "54_Speaker EQ", "55_Metronome Volume"};
  std::string sAll = "{\"SetList Data\": {";
  for (size_t i = 0; i < std::size(kapszKeys); ++i)
    sAll += std::string(i ? ", " : "") + "\"" + kapszKeys[i] + "\": " + std::to_string(i == 48 ? 120 : i % 3);
  sAll += "}, \"Version\": 1}";
  const std::string asFiles[] = {
      sAll,
      "{\"SetList Data\": {\"01_Style Number\": 4294967296, \"03_Lower Part Number\": 99999, \"11_Style Volume\": 127.9, "
      "\"34_Upper Parts Octave\": -3, \"39_Effect1 Variation\": -2, \"44_Effect2 Variation\": 1e300, \"49_Tempo\": 300, "
      "\"50_Transpose\": -12.7, \"52_Split Point\": -1, \"54_Speaker EQ\": 2147483647}, \"Version\": 7}",
      "{\"SetList Data\": {\"49_Tempo\": \"120\", \"51_Split\": true, \"52_Split Point\": null, \"50_Transpose\": [1], "
      "\"53_Ensemble\": {}}, \"Other\": 1}",
      "{\"SetList Data\": [1, 2]}",
      "{\"SetList Data\": {\"01_Style Number\": 2, \"49_Tem",
  };
  std::vector<TInput> vSeeds;
  for (const std::string& rk : asFiles) vSeeds.emplace_back(rk.begin(), rk.end());
  return vSeeds;
}

// An update container made by the zip tool with the instrument's password: the update script
// and a tool in a folder; "../x" in place of a name when asked.
TInput Container(bool bClimb) {
  char sz[] = "/tmp/m52600-seeds-updateXXXXXX";
  if (!mkdtemp(sz)) return {};
  const std::string sFolder = sz;
  std::system(("mkdir -p '" + sFolder + "/contents/bin' '" + sFolder + "/xx'").c_str());
  updatefix::writeFile(sFolder + "/contents/update", {'t', 'r', 'u', 'e', '\n'});
  updatefix::writeFile(sFolder + "/contents/bin/tool", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
  if (bClimb) updatefix::writeFile(sFolder + "/xx/x", {'x'});
  TInput v = updatefix::zipFolder(sFolder, bClimb ? std::vector<std::string>{"contents", "xx/x"} : std::vector<std::string>{"contents"},
                                  updatefix::kContainerPassword);
  if (bClimb) updatefix::renameEntry(v, "xx/x", "../x");
  std::system(("rm -rf '" + sFolder + "'").c_str());
  return v;
}

// Byte 0 picks the file: 0 "SYSTEM.BIN", 1 "UPDATE.BIN", 2 a prefix, a zero and a container.
std::vector<TInput> UpdateFiles() {
  const auto With = [](uint8_t byMode, const TInput& rk) {
    TInput v{byMode};
    v.insert(v.end(), rk.begin(), rk.end());
    return v;
  };
  updatefix::SystemBin tImage;
  for (int i = 0; i < 300; ++i) tImage.program.push_back(uint8_t(i * 7));
  updatefix::SystemBin tWrong = tImage;
  tWrong.wrongDigest = true;
  const TInput vContainer = Container(false);
  updatefix::UpdateBin tPackage;
  tPackage.prefix = "/home/root/usb/pkg";
  tPackage.version = 104;
  tPackage.container = vContainer;
  std::vector<TInput> vSeeds = {With(0, updatefix::encode(tImage)), With(0, updatefix::encode(tWrong)),
                                With(1, updatefix::encode(tPackage))};
  for (const char* psz : {"/home/root/usb/pkg", "/home/root/usb/sub/../pkg", "../../x", "/home/root/usb/.tm62_updater/c"}) {
    TInput v(psz, psz + std::char_traits<char>::length(psz) + 1);
    v.insert(v.end(), vContainer.begin(), vContainer.end());
    vSeeds.push_back(With(2, v));
  }
  TInput vClimb{'/', 'h', 'o', 'm', 'e', '/', 'r', 'o', 'o', 't', '/', 'u', 's', 'b', '/', 'p', 0};
  const TInput vClimbing = Container(true);
  vClimb.insert(vClimb.end(), vClimbing.begin(), vClimbing.end());
  vSeeds.push_back(With(2, vClimb));
  return vSeeds;
}

// Script calls (FuzzScriptArgs.cpp): a function by its place in the module's list, then each
// argument as an integer, a special number or a text.
struct SScriptArg {
  uint8_t byTag;
  std::vector<uint8_t> vBytes;
};
SScriptArg Integer(int32_t n) {
  std::vector<uint8_t> v(4);
  for (int i = 0; i < 4; ++i) v[size_t(i)] = uint8_t(uint32_t(n) >> (8 * i));
  return {3, v};
}
SScriptArg Special(uint8_t byIndex) { return {6, {byIndex}}; }
SScriptArg Text(const std::string& rk) {
  std::vector<uint8_t> v{uint8_t(rk.size())};
  v.insert(v.end(), rk.begin(), rk.end());
  return {7, v};
}
void AddCall(TInput& rv, int nFunction, const std::vector<SScriptArg>& rkvArgs) {
  rv.push_back(uint8_t(nFunction >> 8));
  rv.push_back(uint8_t(nFunction));
  rv.push_back(uint8_t(rkvArgs.size()));
  for (const SScriptArg& rk : rkvArgs) {
    rv.push_back(rk.byTag);
    rv.insert(rv.end(), rk.vBytes.begin(), rk.vBytes.end());
  }
}

// The three calls that once stopped the instrument, and a short performance: tempo, a style,
// a fill, a part's volume and octave, a sound, an effect variation, a song saved and loaded.
std::vector<TInput> ScriptCalls() {
  TInput vFaults;
  AddCall(vFaults, 188, {Integer(2147483647), Integer(1)});  // changeStyleCategoryJump
  AddCall(vFaults, 302, {Integer(-2147483647 - 1)});          // exportInternalSongToSmf
  AddCall(vFaults, 346, {Integer(23), Integer(127)});         // gpioSet
  TInput vPlay;
  AddCall(vPlay, 279, {Integer(120)});                        // globalTempoSet
  AddCall(vPlay, 181, {Integer(1)});                          // changeStyleData
  AddCall(vPlay, 8, {Integer(0)});                            // c_function: start
  AddCall(vPlay, 6, {Integer(2)});                            // fill
  AddCall(vPlay, 145, {Integer(0), Integer(100)});            // setTrackVolume
  AddCall(vPlay, 115, {Integer(3), Integer(-1)});             // setTrackOctave
  AddCall(vPlay, 72, {Integer(0), Integer(0), Integer(5)});   // setSoundToTrack
  AddCall(vPlay, 94, {Integer(0), Integer(1)});               // setEffectVariation
  AddCall(vPlay, 24, {});                                     // recAll
  AddCall(vPlay, 25, {});                                     // recstopAll
  AddCall(vPlay, 18, {Text("song.mid")});                     // saveSmf
  AddCall(vPlay, 19, {});                                     // prepareLoadSmf
  AddCall(vPlay, 17, {Text("song.mid")});                     // loadSmf
  TInput vLimits;
  for (int nFunction : {28, 41, 103, 105, 116, 137, 208, 223, 239, 303, 307, 355, 356})
    AddCall(vLimits, nFunction, {Special(uint8_t(nFunction % 27)), Special(uint8_t(nFunction % 5))});
  return {vFaults, vPlay, vLimits};
}

// The fixture's sound files, each behind the byte that puts it in place of that file, and all
// seven behind byte 7, each with its two length bytes (FuzzSoundData.cpp).
std::vector<TInput> SoundFiles() {
  const char* const kapszFiles[] = {"TM-62_PCMEC.bin",       "TM-62_PCM_Info.bin",        "TM-62_DrumSampleInfo.bin",
                                    "TM-62_ProgramBank.bin", "TM-62_UserPCMSoundData.bin", "TM-62_UserDrumSampleInfo.bin",
                                    "TM-62_Program.bin"};
  soundfix::SoundFiles tFiles = soundfix::writeSoundFiles(soundfix::minimalSoundSet());
  std::vector<TInput> vSeeds;
  TInput vAll{7};
  for (uint8_t i = 0; i < 7; ++i) {
    const std::vector<uint8_t>& rkv = tFiles[kapszFiles[i]];
    TInput v{i};
    v.insert(v.end(), rkv.begin(), rkv.end());
    vSeeds.push_back(v);
    const size_t uLength = rkv.size() < 0xFFFF ? rkv.size() : 0xFFFF;
    vAll.push_back(uint8_t(uLength));
    vAll.push_back(uint8_t(uLength >> 8));
    vAll.insert(vAll.end(), rkv.begin(), rkv.begin() + std::ptrdiff_t(uLength));
  }
  vSeeds.push_back(vAll);
  return vSeeds;
}

// The demo board's effect variations, and the same file cut, with records missing and with
// lengths that claim more than it holds.
std::vector<TInput> FxVariationFiles() {
  fxfix::CFxVariationFile oFile;
  oFile.variations = fxfix::DemoVariations();
  std::vector<TInput> vSeeds{oFile.Encode()};
  fxfix::CFxVariationFile oCut = oFile;
  oCut.truncateAt = 700;
  vSeeds.push_back(oCut.Encode());
  fxfix::CFxVariationFile oMissing = oFile;
  oMissing.dataRecordsMissing = 5;
  vSeeds.push_back(oMissing.Encode());
  fxfix::CFxVariationFile oLong = oFile;
  oLong.nameLengthOverride = 0x7FFFFFF0;
  oLong.dataLengthOverride = 9;
  vSeeds.push_back(oLong.Encode());
  return vSeeds;
}

}  // namespace

std::vector<TInput> SeedsFor(const std::string& rkHarness) {
  if (rkHarness == "FuzzMidiIn") return MidiSeeds();
  if (rkHarness == "FuzzStyle") return FixtureStyles();
  if (rkHarness == "FuzzChoVarFile") return ChoVarFiles();
  if (rkHarness == "FuzzPool") return Pools();
  if (rkHarness == "FuzzPresetFile") return PresetFiles();
  if (rkHarness == "FuzzSmfFile") return SmfFiles();
  if (rkHarness == "FuzzSettingsFile") return SettingsFiles();
  if (rkHarness == "FuzzSetListFile") return SetListFiles();
  if (rkHarness == "FuzzUpdateFile") return UpdateFiles();
  if (rkHarness == "FuzzScriptArgs") return ScriptCalls();
  if (rkHarness == "FuzzSoundData") return SoundFiles();
  if (rkHarness == "FuzzFxVariationFile") return FxVariationFiles();
  return {};
}

}  // namespace fuzz
