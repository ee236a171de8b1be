#pragma once
// The loudspeaker amplifier's speaker EQ: eight presets, each a text file of register writes
// on flash ("/home/root/tmp/00_Standard.eqdata" .. "07_Loudness.eqdata"). Line 1 is the
// preset's name; every further line is "REGISTER,VALUE[,...]", a register byte and one or more
// value bytes separated by blanks, each written as i2cset reads a number: hexadecimal, octal
// or decimal ("0x20,0x00 16 040"). The command line carries them as 0xNN, several values as a
// block write. A preset is written with the amplifier muted and the amplifier lock held (Gpio.h).
#include <string>

// Reads the eight names in index order at start-up; a missing file is printed and ends the
// reading ("digitalAmp EQ file %s NOT found!!").
void loadDigitalAmpEqNames();

namespace api {
namespace digitalAmp {

int numberOfEq();  // always 8
// The name read at start-up; empty for an index without one.
std::string eqName(int index);
// 0 when written; -2 for an index outside 0..7 or a file that cannot be opened (the amplifier
// is not touched); -5 when an i2cset command failed. A line whose register or value is not
// a byte is skipped with a diagnostic and the others are written; the amplifier is
// unmuted at the end unless headphones are plugged in or the speaker is switched off.
int setEq(int index);

}  // namespace digitalAmp
}  // namespace api

namespace digitalAmp {
constexpr int kEqCount = 8;
// The board path of preset index (0..7).
const char* eqFile(int index);
// The i2cset line of one preset line, or "" (with the reason) when it is not a register write.
std::string eqLineCommand(const std::string& line, std::string* why = nullptr);
// How many names start-up read (the panel's popup offers those presets).
int loadedEqNameCount();
// eqName as a text that lives as long as the names (the panel's popup).
const char* eqNameText(int index);
// The names back to none; for tests.
void clearEqNames();
// The preset setEq wrote last (-1 before any): what the amplifier plays now.
int writtenEq();
}  // namespace digitalAmp
