// The device rows: the USB medium, power and battery, the pedal, the versions, the speaker EQ
// and USB audio (the pedal's initialize and the unique id are first rows).
#include <string>

#include "apiCommands/RowMacros.h"
#include "services/DigitalAmp.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "services/UsbMedia.h"
#include "services/Version.h"

namespace apiCommands {
namespace {
// A text Lua copies before the script's next call (the script thread only).
const char* keptText(std::string text) {
  // The static buffer outlives the call, while the parameter's characters die when the function
  // returns. The kernelVersion and eqName rows share this one buffer, so a pointer obtained
  // through one of them must be used up before the other runs. A row that needs two texts at once
  // would need a second buffer.
  static std::string s_text;
  // Moving replaces the previous text and can free or reuse its storage, which ends the life of
  // the pointer returned by the call before. Asking for eqName(0) and then eqName(1) leaves just
  // the second name readable.
  s_text = std::move(text);
  // The pointer stays good until the next assignment to s_text. An empty name yields a pointer to
  // a terminating zero rather than null, so a caller gets a readable C string in both cases.
  return s_text.c_str();
}

// A row holds its index, Lua name, C++ name, argument count, argument specs, result kind and
// thunk. The kind and the member the thunk fills must agree: Bool goes with r.b, Number with r.i,
// Text and StdString with r.s, SystemText with r.uText. SHELL_GET0 takes that pair as its last two
// arguments. For eqName(2), a[0].i is 2, the returned string moves into the buffer of keptText,
// and r.s points there. Indexes 334 and 335 belong to the pedal rows of functionRows() and 346 to
// 348 to the GPIO rows of displayRows(), so a new row here must not take them.
const Row kRows[] = {
    // USB medium.
    SHELL_GET0(286, "pollUsbMediaConnection", api::usbMedia::pollUsbMediaConnection, Bool, b),
    SHELL_GET0(287, "getUsbMediaState", api::usbMedia::getUsbMediaState, Number, i),
    SHELL_GET0(288, "updateFileList", api::usbMedia::updateFileList, Bool, b),
    SHELL_GET0(289, "getFileListSize", api::usbMedia::getFileListSize, Number, i),
    {290, "setCurrentSong", "api::usbMedia::setCurrentSong", 1, {kIntConst}, Result::Bool,
     [](const Value* a, Value& r) { r.b = api::usbMedia::setCurrentSong(a[0].i); }},
    SHELL_GET0(291, "getCurrentSongIndex", api::usbMedia::getCurrentSongIndex, Number, i),
    SHELL_GET0(292, "getCurrentSongName", api::usbMedia::getCurrentSongName, SystemText, uText),
    SHELL_GET0(293, "getCurrentSongType", api::usbMedia::getCurrentSongType, Number, i),
    SHELL_GET0(294, "openCurrentSong", api::usbMedia::openCurrentSong, Number, i),
    SHELL_GET0(295, "writeReadTest", api::usbMedia::writeReadTest, Bool, b),
    SHELL_GET0(296, "getMountPoint", api::usbMedia::getMountPoint, Text, s),
    SHELL_GET0(297, "getUsbDev", api::usbMedia::getUsbDev, Text, s),
    SHELL_GET0(298, "unmount", api::usbMedia::unmount, Number, i),
    SHELL_GET0(299, "remount", api::usbMedia::remount, Number, i),
    SHELL_GET0(300, "createDefaultDirectories", api::usbMedia::createDefaultDirectories, Number, i),
    SHELL_GET0(301, "format", api::usbMedia::format, Number, i),
    {302, "exportInternalSongToSmf", "api::usbMedia::exportInternalSongToSmf", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::usbMedia::exportInternalSongToSmf(a[0].i); }},

    // Power, battery and auto power-off.
    SHELL_ROW0(317, "setAutoPowerOffTime", api::power::setAutoPowerOffTime),
    SHELL_ROW0(318, "powerOff", api::power::powerOff),
    SHELL_ROW0(319, "autoPowerOffTick", api::power::autoPowerOffTick),
    SHELL_ROW0(320, "stopAutoPowerOffCount", api::power::stopAutoPowerOffCount),
    SHELL_ROW0(321, "startAutoPowerOffCount", api::power::startAutoPowerOffCount),
    SHELL_ROW0(322, "resetAutoPowerOffCounter", api::power::resetAutoPowerOffCounter),
    SHELL_ROW1(323, "setDcJack", api::power::setDcJack, kBoolConst, b),
    SHELL_GET0(324, "isDcJackConnected", api::power::isDcJackConnected, Bool, b),
    SHELL_ROW0(325, "requestDcJackData", api::power::requestDcJackData),
    SHELL_ROW0(326, "init", api::power::batteryLevelBuffer::init),
    SHELL_ROW0(327, "requestBatteryData", api::power::requestBatteryData),
    SHELL_ROW0(328, "batteryTick", api::power::batteryTick),
    SHELL_ROW1(329, "setBatteryLevel", api::power::setBatteryLevel, kIntConst, i),
    SHELL_GET0(330, "getBatteryLevel", api::power::getBatteryLevel, Number, i),
    {331, "getBatteryIndicationLevel", "api::power::getBatteryIndicationLevel", 0, {}, Result::Number,
     [](const Value*, Value& r) { r.i = int(api::power::getBatteryIndicationLevel()); }},
    SHELL_GET0(332, "isBatteryEmptyAlert", api::power::isBatteryEmptyAlert, Bool, b),
    SHELL_GET0(333, "isBatteryEmpty", api::power::isBatteryEmpty, Bool, b),

    // Pedal (initialize is a first row).
    {336, "pedalSetMode", "api::pedal::setMode", 1, {{Arg::Int, "api::pedal::OperationMode const"}}, Result::None,
     [](const Value* a, Value&) { api::pedal::setMode(a[0].i); }},
    SHELL_GET0(337, "pedalGetMode", api::pedal::getMode, Number, i),
    {338, "setPolarity", "api::pedal::setPolarity", 1, {{Arg::Int, "api::pedal::Polarity const"}}, Result::None,
     [](const Value* a, Value&) { api::pedal::setPolarity(a[0].i); }},
    SHELL_GET0(339, "getPolarity", api::pedal::getPolarity, Number, i),
    {340, "pedalDataIn", "api::pedal::dataInput", 1, {kIntConst}, Result::None,
     [](const Value* a, Value&) { api::pedal::dataInput(a[0].i); }},
    SHELL_GET0(341, "getRawData", api::pedal::getRawData, Number, i),
    SHELL_ROW0(342, "pedalEnterCalibration", api::pedal::enterCalibration),
    SHELL_ROW0(343, "pedalCancelCalibration", api::pedal::cancelCalibration),
    SHELL_ROW0(344, "pedalNextCalibration", api::pedal::nextCalibration),
    SHELL_GET0(345, "getCalibrationState", api::pedal::getCalibrationState, Number, i),

    // Versions.
    {349, "getVersionString", "api::version::getVersionString", 1, {kIntConst}, Result::Text,
     [](const Value* a, Value& r) { r.s = api::version::getVersionString(a[0].i); }},
    SHELL_GET0(350, "majorVersion", api::version::mainSystem::majorVersion, Number, i),
    SHELL_GET0(351, "minorVersion", api::version::mainSystem::minorVersion, Number, i),
    SHELL_ROW0(352, "showFullVersionName", api::version::mainSystem::showFullVersionName),
    {353, "kernelVersion", "api::version::mainSystem::kernelVersion", 0, {}, Result::StdString,
     [](const Value*, Value& r) { r.s = keptText(api::version::mainSystem::kernelVersion()); }},

    // Speaker EQ.
    SHELL_GET0(354, "numberOfEq", api::digitalAmp::numberOfEq, Number, i),
    {355, "eqName", "api::digitalAmp::eqName", 1, {kIntConst}, Result::Text,
     [](const Value* a, Value& r) { r.s = keptText(api::digitalAmp::eqName(a[0].i)); }},
    {356, "setEq", "api::digitalAmp::setEq", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::digitalAmp::setEq(a[0].i); }},

    // USB audio.
    SHELL_ROW1(360, "setUsbInLevel", api::usbAudio::setInLevel, kIntConst, i),
    SHELL_GET0(361, "getUsbInLevel", api::usbAudio::getInLevel, Number, i),
    SHELL_ROW1(362, "setUsbInLoopBack", api::usbAudio::setInLoopBack, kBoolConst, b),
    SHELL_GET0(363, "getUsbInLoopBack", api::usbAudio::getInLoopBack, Bool, b),
};
}  // namespace

// The array goes in without a separate count, so a row added to kRows needs no second edit here.
// The rows have static storage and live as long as the program, which lets a table refer to them.
// The unnamed namespace keeps this kRows apart from the arrays of the same name in the sibling
// files.
RowTable deviceRows() { return rowTable(kRows); }

}  // namespace apiCommands
