#pragma once
// The main process's model of the panel display: every element keeps its value and a changed
// mark. Setters only change values and set marks; updateLcd sends one frame per marked element
// in a fixed order and clears the marks. The key marks and the clear-all frame can be sent at
// once. One lock guards the whole model, so a value set while an update runs is either in the
// frame sent now or marked for the next update; never lost.
#include <cstdint>

namespace application {
namespace chord {
struct ChordData;
}
}  // namespace application

// bits 0-6 an ASCII character, bit 8 the dot after it; 0 dark, 32 a blank.
using LcdCharCode = uint16_t;
constexpr LcdCharCode kLcdDot = 0x100;
constexpr int kLcdLineColumns = 65;
constexpr int kLcdMenuMarks = 11;

namespace api {
namespace lcd {

enum HalfTone : uint8_t { HalfTone_Mixed = 0, HalfTone_Sharp = 1, HalfTone_Flat = 2 };

void initialDisplayLcd();
void updateLcd();
void displayTitleAsync(const char* text);
void displayValueAsync(const char* text);
void sendClearAllNow();
void clearAll();
void allOnMode(bool on);
void batteryLevel(int level, bool alert);
void usb(bool on);
void usbBlink(bool on);
void menuDisp(int index, int state);
void nameDisp(const unsigned char* text, int font, int align, int line);
void nameDisp(const char* text, int font, int align, int line);
void volumeLevelDisp(int level, int line);
void encoderCountDisp(int count, int line);
void tempo(int bpm);
void tempoDataString(const char* text, int dots = 0);
void noteAndEqual(bool on);
void tempoLock(bool on);
void beat(int count, int position);
void measure(int n);
void valueToMeasureTranspose(int n);
void transpose(int octave);
void measureTransposeString(const char* text);
void chord(const application::chord::ChordData& chord);
void setHalfTone(HalfTone value);
void bank(int n);
void styleNumber(int n);
void musicStyleNumber(int n);
void songNumber(int n, int kind);
void effectPageNumber(int n);
void settingPageNumber(int n);
void mediaPageNumber(int a, int b);
void upperPageNumber(int n);
void styleNumberString(const char* text, int dots = 0);
void soundNumber(int n);
void demoSongNumber(int n);
void typeValue(int n, int kind = 2);
void lowerStepNumber(int n);
void soundNumberString(const char* text, int dots = 0);
void clearLcdDispNumber();
void clearLcdUpperDispNumber();
void clearLcdLowerDispNumber();
void cursors(int mask);
void keyboard(int key, bool on);
void keyboardOutline(int code);
void splitPoint(int key);
void nameDispBlink(bool on);
void soundNameBlink(bool on);

// The model back to its start state (all zero, nothing marked); for tests.
void resetLcdModel();
// The rendered columns of name line 0 (upper) or 1 (lower) as the model holds them (tests).
void copyNameLine(int line, uint8_t (&out)[kLcdLineColumns]);

}  // namespace lcd
}  // namespace api
