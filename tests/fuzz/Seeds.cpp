#include "fuzz/Seeds.h"

#include <stdlib.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "presetfix/DemoPresets.h"
#include "smffix/SmfFixture.h"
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
  return {};
}

}  // namespace fuzz
