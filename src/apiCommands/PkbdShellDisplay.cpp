// The display's rows, the digit entry and the GPIO lines (chord, nameDisp and the number
// strings with their optional argument are first rows).
#include "apiCommands/RowMacros.h"
#include "services/Gpio.h"
#include "ui/core/LcdModel.h"
#include "ui/PanelMode.h"

namespace apiCommands {
namespace {
// SHELL_ROW1 and SHELL_ROW2 take each argument as a spec followed by the Value member that carries
// it: kIntConst with i, kBoolConst with b, kTextConst and kText with s. batteryLevel therefore
// reads an integer first and a bool second, and swapping one pair without the other would read the
// wrong member. Indexes 238, 240, 248, 259, 261 and 262 are absent because functionRows() or
// overloads() supplies them. The gpioSet thunk converts its second number to the State enum with a
// plain cast, which does no range check of its own.
const Row kRows[] = {
    SHELL_ROW1(230, "displayTitleAsync", api::lcd::displayTitleAsync, kTextConst, s),
    SHELL_ROW1(231, "displayValueAsync", api::lcd::displayValueAsync, kTextConst, s),
    SHELL_ROW0(232, "updateLcd", api::lcd::updateLcd),
    SHELL_ROW0(233, "initialDisplayLcd", api::lcd::initialDisplayLcd),
    SHELL_ROW2(234, "batteryLevel", api::lcd::batteryLevel, kIntConst, i, kBoolConst, b),
    SHELL_ROW1(235, "usb", api::lcd::usb, kBoolConst, b),
    SHELL_ROW1(236, "usbBlink", api::lcd::usbBlink, kBoolConst, b),
    SHELL_ROW2(237, "menuDisp", api::lcd::menuDisp, kIntConst, i, kIntConst, i),
    SHELL_ROW1(239, "tempo", api::lcd::tempo, kIntConst, i),
    SHELL_ROW1(241, "noteAndEqual", api::lcd::noteAndEqual, kBoolConst, b),
    SHELL_ROW1(242, "tempoLock", api::lcd::tempoLock, kBoolConst, b),
    SHELL_ROW2(243, "beat", api::lcd::beat, kIntConst, i, kIntConst, i),
    SHELL_ROW1(244, "measure", api::lcd::measure, kIntConst, i),
    SHELL_ROW1(245, "transpose", api::lcd::transpose, kIntConst, i),
    SHELL_ROW1(246, "valueToMeasureTranspose", api::lcd::valueToMeasureTranspose, kIntConst, i),
    SHELL_ROW1(247, "measureTransposeString", api::lcd::measureTransposeString, kText, s),
    SHELL_ROW1(249, "bank", api::lcd::bank, kIntConst, i),
    SHELL_ROW1(250, "styleNumber", api::lcd::styleNumber, kIntConst, i),
    SHELL_ROW1(251, "musicStyleNumber", api::lcd::musicStyleNumber, kIntConst, i),
    SHELL_ROW2(252, "songNumber", api::lcd::songNumber, kIntConst, i, kIntConst, i),
    SHELL_ROW1(253, "effectPageNumber", api::lcd::effectPageNumber, kIntConst, i),
    SHELL_ROW1(254, "settingPageNumber", api::lcd::settingPageNumber, kIntConst, i),
    SHELL_ROW2(255, "mediaPageNumber", api::lcd::mediaPageNumber, kIntConst, i, kIntConst, i),
    SHELL_ROW1(256, "upperPageNumber", api::lcd::upperPageNumber, kIntConst, i),
    SHELL_ROW1(257, "soundNumber", api::lcd::soundNumber, kIntConst, i),
    SHELL_ROW1(258, "demoSongNumber", api::lcd::demoSongNumber, kIntConst, i),
    SHELL_ROW1(260, "lowerStepNumber", api::lcd::lowerStepNumber, kIntConst, i),
    SHELL_ROW0(263, "clearLcdDispNumber", api::lcd::clearLcdDispNumber),
    SHELL_ROW0(264, "clearLcdUpperDispNumber", api::lcd::clearLcdUpperDispNumber),
    SHELL_ROW0(265, "clearLcdLowerDispNumber", api::lcd::clearLcdLowerDispNumber),
    SHELL_ROW1(266, "cursors", api::lcd::cursors, kIntConst, i),
    SHELL_ROW2(267, "keyboard", api::lcd::keyboard, kIntConst, i, kBoolConst, b),
    SHELL_ROW1(268, "keyboardOutline", api::lcd::keyboardOutline, kIntConst, i),
    SHELL_ROW1(269, "splitPoint", api::lcd::splitPoint, kIntConst, i),
    SHELL_ROW1(270, "nameDispBlink", api::lcd::nameDispBlink, kBoolConst, b),
    SHELL_ROW1(271, "soundNameBlink", api::lcd::soundNameBlink, kBoolConst, b),
    // No script function makes a HalfTone box, so no call gets this far.
    {272, "setHalfTone", "api::lcd::setHalfTone", 1, {{Arg::Value, "api::lcd::HalfTone", Type_HalfTone}}, Result::None,
     [](const Value* a, Value&) { api::lcd::setHalfTone(*static_cast<const api::lcd::HalfTone*>(a[0].p)); }},
    SHELL_ROW2(273, "volumeLevelDisp", api::lcd::volumeLevelDisp, kIntConst, i, kIntConst, i),
    SHELL_ROW2(274, "encoderCountDisp", api::lcd::encoderCountDisp, kIntConst, i, kIntConst, i),
    SHELL_ROW1(275, "allOnMode", api::lcd::allOnMode, kBoolConst, b),
    SHELL_ROW0(276, "clearAll", api::lcd::clearAll),

    // Digit entry: the same entry as the panel's keys. push answers whether it took the digit,
    // enter the number it applied (-1 with no digits typed or nothing to choose).
    {310, "digitKeyPush", "api::digitKeyControl::push", 1, {kInt}, Result::Bool,
     [](const Value* a, Value& r) {
       using namespace m52600::ui;
       // The answer is worked out here, before push runs, so a change of mode or entry caused by
       // push cannot alter it. Both conditions must hold: a digit from 0 to 9, and a panel mode
       // whose largest value is not negative. With a largest value of 120, digit 7 gives true and
       // 12 gives false; with a largest value of -1, digit 7 gives false too. A number outside 0
       // to 9 ends the test before the mode is asked for.
       r.b = a[0].i >= 0 && a[0].i <= 9 && panelModeLargestValue(panelMode()) >= 0;
       // The call is made whatever the answer was, with the number exactly as the script gave it,
       // so a false result does not mean that push was skipped.
       api::digitKeyControl::push(a[0].i);
     }},
    SHELL_ROW0(311, "digitKeyPlus", api::digitKeyControl::increment),
    SHELL_ROW0(312, "digitKeyMinus", api::digitKeyControl::decrement),
    SHELL_ROW0(313, "initializeParameterValue", api::digitKeyControl::initializeParameterValue),
    {314, "digitKeyEnter", "api::digitKeyControl::enter", 0, {}, Result::Number,
     [](const Value*, Value& r) {
       using namespace m52600::ui;
       // The entry is read before enter() so the result reflects what was typed even if entering
       // changes the entry. The digit count separates a typed 0 from no typing at all: one digit
       // with value 0 answers 0, while a count of 0 answers -1. Three digits with value 120 answer
       // 120 when the mode's largest value is 0 or more, and -1 when it is negative.
       r.i = digitEntryCount() > 0 && panelModeLargestValue(panelMode()) >= 0 ? digitEntryValue() : -1;
       // This runs in the -1 case as well, so the script's call reaches the digit entry even when
       // there is no number to report.
       api::digitKeyControl::enter();
     }},
    SHELL_ROW0(315, "digitKeyReset", api::digitKeyControl::reset),

    // GPIO lines.
    {346, "gpioSet", "api::gpio::set", 2, {kIntConst, {Arg::Int, "api::gpio::State const"}}, Result::None,
     [](const Value* a, Value&) { api::gpio::set(a[0].i, api::gpio::State(a[1].i)); }},
    {347, "gpioGet", "api::gpio::get", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::gpio::get(a[0].i); }},
    SHELL_ROW1(348, "digitalAmpMute", api::gpio::digitalAmpMute, kBoolConst, b),
};
}  // namespace

// These rows cover the display, the digit entry and the GPIO lines in one table, so a caller that
// wants any of the three groups has to take them all.
RowTable displayRows() { return rowTable(kRows); }

}  // namespace apiCommands
