// The module's 199 integer constants, in the order of its constant list.
#include "apiCommands/PkbdShellConstants.h"

namespace apiCommands {
namespace {
// Several lists run together, and a number has meaning only within its own list: Drum is 4,
// StyleDrum 0 and DrumDefault 9, so an index from one list must not be used in another. Some
// entries depend on others and must change with them. Upper1 to Acc5 take 0 to 11, which makes
// TrackIndexMax 12. With 16 style performances per bank, preset banks 0 to 15 put
// LocalizeBankIndexTop at 16 * 16 = 256, and localize banks 16 to 18 put UserIndexTop at 19 * 16 =
// 304. The music style index starts again at 0, although its banks start at 25.
const Constant kConstants[] = {
    {"Source_Keyboard", 0}, {"Source_Midi", 1}, {"Source_KeyboardMidiNum", 2}, {"Source_Arranger", 2}, {"Source_Sequencer", 3}, {"Source_Ensemble", 4}, {"Source_RTPatcher", 5}, {"Source_MidiApiGenerated_toSeqTgMidiOut", 6}, {"Source_MidiApiGenerated_toSeqMidiOut", 7}, {"Source_MidiApiGenerated_toTgMidiOut", 8}, {"Source_MidiApiGenerated_toTg", 9}, {"Source_MidiApiGenerated_KeyboardNoteOff", 10}, {"Source_ProductSpecific", 11},
    {"Upper1", 0}, {"Upper2", 1}, {"Upper3", 2}, {"Lower", 3}, {"Drum", 4}, {"Perc", 5}, {"Bass", 6}, {"Acc1", 7}, {"Acc2", 8}, {"Acc3", 9}, {"Acc4", 10}, {"Acc5", 11}, {"TrackIndexMax", 12},
    {"Track1", 0}, {"Track2", 1}, {"Track3", 2}, {"Track4", 3}, {"Track5", 4}, {"Track6", 5}, {"Track7", 6}, {"Track8", 7}, {"Track9", 8}, {"Track10", 9}, {"Track11", 10}, {"Track12", 11}, {"Track13", 12}, {"Track14", 13}, {"Track15", 14}, {"Track16", 15}, {"MidiTrackIndexNum", 16},
    {"RtLower", 0}, {"RtUpper1", 1}, {"RtUpper2", 2}, {"RtUpper3", 3}, {"RtTrackDataNum", 4},
    {"StyleDrum", 0}, {"StylePerc", 1}, {"StyleBass", 2}, {"StyleAcc1", 3}, {"StyleAcc2", 4}, {"StyleAcc3", 5}, {"StyleAcc4", 6}, {"StyleAcc5", 7}, {"StyleTrackDataNum", 8},
    {"Upper1Default", 0}, {"Upper2Default", 1}, {"Upper3Default", 2}, {"LowerDefault", 3}, {"DrumDefault", 9}, {"PercDefault", 10}, {"BassDefault", 8}, {"Acc1Default", 11}, {"Acc2Default", 12}, {"Acc3Default", 13}, {"Acc4Default", 14}, {"Acc5Default", 15}, {"Upper1Smf", 16}, {"Upper2Smf", 17}, {"Upper3Smf", 18}, {"LowerSmf", 19},
    {"NoteLowest", 0}, {"NoteC2", 36}, {"NoteC3", 48}, {"NoteC4", 60}, {"NoteC5", 72}, {"NoteC6", 84}, {"NoteC7", 96}, {"NoteHighest", 127},
    {"Off", 0}, {"Mute", 1}, {"Normal", 2},
    {"StylePerformanceData_PresetIndexTop", 0}, {"StylePerformanceData_PresetBankLSBTop", 0}, {"StylePerformanceData_PresetBankLSBEnd", 15}, {"StylePerformanceData_LocalizeBankIndexTop", 256}, {"StylePerformanceData_LocalizeBankLSBTop", 16}, {"StylePerformanceData_LocalizeBankLSBEnd", 18}, {"StylePerformanceData_UserIndexTop", 304}, {"StylePerformanceData_UserBankLSBTop", 19}, {"StylePerformanceData_UserBankLSBEnd", 24}, {"StylePerformanceData_MusicStyleIndexTop", 0}, {"StylePerformanceData_MusicStyleBankLSBTop", 25}, {"StylePerformanceData_MusicStyleBankLSBEnd", 28}, {"StylePerformanceDataNumPerBank", 16}, {"StylePerformanceDataNumBank", 23}, {"RTPerformanceDataNumPerBank", 10}, {"RTPerformanceDataNumBank", 20}, {"StylePerformanceData_TopBankMSB", 32}, {"StylePerformanceData_TopBankLSB", 0}, {"StylePerformanceData_TopBankProgChng", 0},
    {"RTPerformanceData_TopBankMSB", 33}, {"RTPerformanceData_BankLSBTop", 0}, {"RTPerformanceData_PresetBankLSBEnd", 15}, {"RTPerformanceData_BankLSBEnd", 19}, {"RTPerformanceData_PXSLSB", 127}, {"RTPerformanceData_TopBankProgChng", 0}, {"RTPerformanceData_PXSIndex", -1},
    {"SoundProgramMelody_BankMSB", 121}, {"SoundProgramDrum_BankMSB", 120}, {"SoundProgram_Preset_TopLSB", 0}, {"SourdProgram_Preset_NumOfBank", 64}, {"SoundProgram_User_TopLSB", 64}, {"SoundProgram_User_NumOfDrumKitBank", 1}, {"SoundProgram_User_NumOfMelodyBank", 2}, {"SoundProgram_MaxLSB", 66},
    {"UpperToZero", 0}, {"UpperFromZero", 1}, {"LowerToZero", 2}, {"LowerFromZero", 3},
    {"QuarterTonePedalOn", 1}, {"QuarterTonePedalOff", 0},
    {"NoError", 0}, {"FileNotFound", 1}, {"FileOpenError", 2}, {"FileFormatNotSupported", 3}, {"PlayerCreateError", 4},
    {"NoFile", 0}, {"FileLoad", 1}, {"Stop", 2}, {"Pause", 3}, {"Play", 4}, {"Ff", 5}, {"Rew", 6}, {"End", 7},
    {"Unknown", -1}, {"Mp3", 0}, {"Wav", 1},
    {"InvalidPoint", -1}, {"Mode_Ab", 0}, {"Mode_Time", 1}, {"ModeDefault", 0},
    {"DEFAULT_PXS_INDEX", 0}, {"StyleOnly", 0}, {"StylePxs", 1},
    {"NoSoundFxProg", 0}, {"UseSoundFxProg", 1},
    {"OutputChannelBoth", 0}, {"OutputChannelL", 1}, {"OutputChannelR", 2},
    {"QuarterValue", -50},
    {"UsbMediaNone", 0}, {"UsbMediaBusy", 1}, {"UsbMediaReady", 2}, {"UsbMediaUnmounted", 3}, {"NumOfUsbMediaState", 4},
    {"FileTypeNone", -1}, {"FileTypeAll", 0}, {"FileTypeSmf", 1}, {"FileTypeWav", 2}, {"FileTypeAiff", 3}, {"FileTypeMp3", 4}, {"NumOfFileType", 5},
    {"BatteryIndicationLevelNone", 0}, {"BatteryIndicationLevelEmptyAlert", 1}, {"BatteryIndicationLevelLow", 2}, {"BatteryIndicationLevelHigh", 3},
    {"BatteryLevelLow", 8680}, {"BatteryLevelEmptyAlert", 4064}, {"BatteryLevelEmpty", 1240}, {"BatteryLevelNiMhLow", 7784}, {"BatteryLevelNiMhEmptyAlert", 4944}, {"BatteryLevelNiMhEmpty", 3108},
    {"OperationMode_AssOff", 0}, {"OperationMode_Damper", 1}, {"OperationMode_Expression", 2}, {"OperationMode_QuarterTone", 3}, {"OperationMode_FootSwitch", 4}, {"OperationMode_Unknown", 5}, {"OperationMode_Calibration", 6},
    {"Polarity_Minus", 0}, {"Polarity_Plus", 1},
    {"CalibrationState_Unknown", 0}, {"CalibrationState_CalibratingMin", 1}, {"CalibrationState_CalibratingMax", 2}, {"CalibrationState_CalibrationFinished", 3},
    {"Lo", 0}, {"Hi", 1}, {"gpioUnknown", -1},
    {"MainSystem", 0}, {"Preset", 1}, {"Rootfs", 2}, {"Panel", 3}, {"Keyscanner", 4}, {"Kernel", 5}, {"Bootloader", 6}, {"NumVersionType", 7},
};
}  // namespace

// Gives the caller the list and its length together. The name is what identifies an entry, since
// numbers repeat: Off, NoError and NoFile are all 0, and Source_KeyboardMidiNum and
// Source_Arranger are both 2. Numbers may also be negative, such as Unknown at -1 and QuarterValue
// at -50, so they must be kept signed on the way to a script.
const Constant* constants(size_t& count) {
  // The length comes from the array's type, so an added entry is counted without further change.
  // It has to be worked out here: on the returned pointer, sizeof would give the size of a
  // pointer. Whatever count held before is overwritten.
  count = sizeof kConstants / sizeof kConstants[0];
  // No entry marks the end of the list, so a caller must stop at count. The pointer leads to
  // static storage: it stays valid while the program runs, and the caller has nothing to free.
  return kConstants;
}

}  // namespace apiCommands
