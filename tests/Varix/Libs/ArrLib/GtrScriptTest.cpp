// Guitar scripts: the interpreter's instructions against a recording player, the built-in
// script set and the table that maps control keys to scripts.
#include "Varix/Libs/ArrLib/GtrInterpreter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Varix/Libs/ArrLib/GtrScript.h"

namespace {

// Logs every call as text; HasChordString answers from a mask of strings 0..5.
class CRecordingPlayer : public IGtrScriptPlayer {
 public:
  // Strings arrive counted from 0, while script operands count from 1: the operand 6 is logged as
  // string 5.
  void StringOn(TStringCount s, int8_t v) override { Log("StringOn", s, v); }
  void StringOff(TStringCount s) override { Log("StringOff", s); }
  void SoundOn(int8_t k, int8_t v) override { Log("SoundOn", k, v); }
  void SoundOff(int8_t k) override { Log("SoundOff", k); }
  void OwnerNote(int8_t k, int8_t v) override { Log("OwnerNote", k, v); }
  void OwnerNoteDefault(int8_t k) override { Log("OwnerNoteDefault", k); }
  void RootStringOn(int8_t v) override { Log("RootOn", v); }
  void RootStringOff() override { Log("RootOff"); }
  void UpperRootStringOn(int8_t v) override { Log("UpperRootOn", v); }
  void UpperRootStringOff() override { Log("UpperRootOff"); }
  void AltBassOn(int8_t v) override { Log("AltBassOn", v); }
  void AltBassOff() override { Log("AltBassOff"); }
  void FifthStringOn(int8_t v) override { Log("FifthOn", v); }
  void FifthStringOff() override { Log("FifthOff"); }
  // The chord is logged as its packed word in hex without leading zeros. Type 0 on root 7 reads
  // 70700; type 23 on root 2 reads 17020200, since 23 is 0x17. No chord reads ff000000.
  void SetPatternChord(CChord c) override {
    std::ostringstream os;
    os << "Chord(" << std::hex << c.GetWord() << ")";
    m_oLog.push_back(os.str());
  }
  // Bit s stands for string s, so a mask of 0x3E takes away string 0 and 0x1F takes away string 5.
  bool HasChordString(TStringCount s) const override { return (m_uStrings >> s) & 1u; }
  // Velocity less one splits into position, the remainder by 6, and string set, the quotient.
  // Velocity 90 gives 89 = 14 * 6 + 5, so position 5 and set 14. Velocities 0 and 91 fall back to
  // position 0 and set 0.
  void SetVoicing(int8_t p, int32_t set) override { Log("Voicing", p, set); }

  // The second argument is printed only if the first is there, so a call logs as a bare name, with
  // one value or with two.
  void Log(const char* pszName, int a = kNone, int b = kNone) {
    std::string s = pszName;
    if (a != kNone) s += "(" + std::to_string(a) + (b != kNone ? "," + std::to_string(b) : "") + ")";
    m_oLog.push_back(s);
  }
  // Lies outside the range of int8_t, so every real key, string or velocity, 0 and negative ones
  // included, is still printed.
  static constexpr int kNone = -1000;
  unsigned m_uStrings = 0x3F;
  std::vector<std::string> m_oLog;
};

using Log = std::vector<std::string>;

// What one program did: the player calls in order, and the waits kept apart from them, so a case
// does not show where between the calls a wait fell.
struct SRun {
  Log m_oLog;
  std::vector<unsigned> m_auWaits;
};

// Runs a program to its end, collecting the waits it returns.
SRun RunProgram(const std::vector<BYTE>& abyCode, int8_t base, int8_t velocity, unsigned uStrings = 0x3F) {
  static std::vector<std::vector<BYTE>> s_oKeep;  // scripts keep pointing at their code
  // Growing the outer vector moves the inner ones, but their buffers stay where they are, so code
  // pointers taken from earlier programs remain valid.
  s_oKeep.push_back(abyCode);
  const CGtrScript oScript(reinterpret_cast<const int8_t*>(s_oKeep.back().data()), 0, true,
                           CGtrScript::familyStrum);
  CRecordingPlayer oPlayer;
  oPlayer.m_uStrings = uStrings;
  CGtrInterpreter oInterpreter(&oPlayer);
  oInterpreter.Take(oScript, base, velocity);
  SRun oRun;
  // Starting with nothing to skip, the interpreter hands back its waits at full length.
  int skip = 0;
  // The limit of 1000 steps turns a program that never ends into a failed expectation instead of a
  // hanging test.
  for (int i = 0; i < 1000 && oInterpreter.IsRunning(); ++i) {
    const unsigned uWait = oInterpreter.ExecOneInstruction(skip);
    // Instructions other than waits return 0, so only real waits are collected.
    if (uWait) oRun.m_auWaits.push_back(uWait);
  }
  EXPECT_FALSE(oInterpreter.IsRunning());
  oRun.m_oLog = oPlayer.m_oLog;
  return oRun;
}

// A program as raw bytes, the base key, velocity and string mask it runs with, and the calls and
// waits expected from it. Negative operands are written as unsigned bytes: 0xFB is -5 and 0xF4 is
// -12.
struct SInstrCase {
  const char* m_pszName;
  std::vector<BYTE> m_abyCode;
  int m_nBase, m_nVelocity;
  unsigned m_uStrings;
  Log m_oLog;
  std::vector<unsigned> m_auWaits;
};

class Instructions : public ::testing::TestWithParam<SInstrCase> {};

// Calls and waits are compared in full and in order, so an extra call fails a case just as a
// missing one does.
TEST_P(Instructions, CallThePlayerAsWritten) {
  const SInstrCase& c = GetParam();
  const SRun oRun = RunProgram(c.m_abyCode, static_cast<int8_t>(c.m_nBase), static_cast<int8_t>(c.m_nVelocity), c.m_uStrings);
  EXPECT_EQ(c.m_oLog, oRun.m_oLog);
  EXPECT_EQ(c.m_auWaits, oRun.m_auWaits);
}

// Velocity sums are held to 127 at the top: 120 + 17 = 137 gives 127, while 120 - 5 gives 115.
// Below zero they become 1, as with 3 - 16, but 5 - 5 stays 0. Keys are treated differently: 3 -
// 12 gives key 0. The velocity test is strict, so 64 against 64 takes the else branch. For chords,
// velocities 1 to 24 choose types 0 to 23, 0 and 127 mean no chord, and those between do nothing.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, Instructions,
    ::testing::Values(
        // Velocity offsets: a sum that wraps below 0 is pinned by the sign of the offset;
        // a sum of exactly 0 stays 0.
        SInstrCase{"ClampedVelocity",
                   {opStringOn, 1, 17, opStringOn, 2, 0x0A, opStringOn, 3, 0xFB, opEnd}, 0, 120, 0x3F,
                   {"StringOn(0,127)", "StringOn(1,127)", "StringOn(2,115)"}, {}},
        SInstrCase{"LowVelocityOffsets", {opStringOn, 6, 0xFB, opSoundOn, 96, 0xFD, opEnd}, 0, 5, 0x3F,
                   {"StringOn(5,0)", "SoundOn(96,2)"}, {}},
        SInstrCase{"NegativeSumGivesOne", {opSoundOn, 96, 0xF0, opEnd}, 0, 3, 0x3F, {"SoundOn(96,1)"}, {}},
        SInstrCase{"IfVelocityAboveRuns", {opIfVelocity, 63, opRootOn, opElse, opRootOff, opEndIf, opEnd}, 0, 64,
                   0x3F, {"RootOn(64)"}, {}},
        SInstrCase{"IfVelocityEqualTakesElse",
                   {opIfVelocity, 64, opRootOn, opElse, opRootOff, opEndIf, opEnd}, 0, 64, 0x3F, {"RootOff"}, {}},
        // A false block skips a nested if/else entirely, then the outer else runs.
        SInstrCase{"NestedBlocksSkipped",
                   {opIfString, 1, opIfString, 2, opFifthOn, opElse, opFifthOff, opEndIf, opElse, opAltBassOn,
                    opEndIf, opUpperRootOn, opEnd},
                   0, 50, 0x3E, {"AltBassOn(50)", "UpperRootOn(50)"}, {}},
        SInstrCase{"WaitInsideSkippedBlockIgnored",
                   {opIfString, 6, opStringOn, 6, 0, opWait, 0, 8, opEndIf, opStringOn, 5, 0, opEnd}, 0, 90, 0x1F,
                   {"StringOn(4,90)"}, {}},
        SInstrCase{"EndInsideSkippedBlockEnds", {opIfString, 1, opEnd, opEndIf, opRootOn, opEnd}, 0, 64, 0, {}, {}},
        // Waits combine two unsigned bytes, so no wait ever reads as a sequencer code.
        SInstrCase{"Waits", {opWait, 0, 0x24, opWait, 1, 0, opWait, 0, 0xC8, opEnd}, 0, 64, 0x3F, {}, {36, 256, 200}},
        SInstrCase{"KeySounds", {opKeySoundOn, 0, opKeySoundOff, 0xF4, opEnd}, 100, 70, 0x3F,
                   {"SoundOn(100,70)", "SoundOff(88)"}, {}},
        SInstrCase{"KeySoundBelowZeroIsZero", {opKeySoundOn, 0xF4, opEnd}, 3, 70, 0x3F, {"SoundOn(0,70)"}, {}},
        SInstrCase{"PassedNotes", {opPassNote, 0xF4, opPassNoteDefault, 0xF4, opEnd}, 60, 90, 0x3F,
                   {"OwnerNote(48,90)", "OwnerNoteDefault(48)"}, {}},
        SInstrCase{"StringRoles",
                   {opRootOn, opRootOff, opUpperRootOn, opUpperRootOff, opAltBassOn, opAltBassOff, opFifthOn,
                    opFifthOff, opSoundOff, 113, opStringOff, 6, opEnd},
                   0, 33, 0x3F,
                   {"RootOn(33)", "RootOff", "UpperRootOn(33)", "UpperRootOff", "AltBassOn(33)", "AltBassOff",
                    "FifthOn(33)", "FifthOff", "SoundOff(113)", "StringOff(5)"},
                   {}},
        SInstrCase{"ChordTypeFromVelocity", {opChord, opEnd}, 7, 1, 0x3F, {"Chord(70700)"}, {}},
        SInstrCase{"ChordRootIsBaseModTwelve", {opChord, opEnd}, 14, 24, 0x3F, {"Chord(17020200)"}, {}},
        SInstrCase{"ChordVelocityZeroIsNoChord", {opChord, opEnd}, 7, 0, 0x3F, {"Chord(ff000000)"}, {}},
        SInstrCase{"ChordVelocity127IsNoChord", {opChord, opEnd}, 7, 127, 0x3F, {"Chord(ff000000)"}, {}},
        // Style data may carry any velocity on a chord key: one outside the range is ignored.
        SInstrCase{"ChordVelocityOutOfRangeIgnored", {opChord, opChord, opEnd}, 7, 25, 0x3F, {}, {}},
        SInstrCase{"ChordVelocity126Ignored", {opChord, opEnd}, 7, 126, 0x3F, {}, {}},
        SInstrCase{"VoicingFirst", {opVoicing, opEnd}, 12, 1, 0x3F, {"Voicing(0,0)"}, {}},
        SInstrCase{"VoicingSeventh", {opVoicing, opEnd}, 12, 7, 0x3F, {"Voicing(0,1)"}, {}},
        SInstrCase{"VoicingLast", {opVoicing, opEnd}, 12, 90, 0x3F, {"Voicing(5,14)"}, {}},
        SInstrCase{"VoicingBeyondRange", {opVoicing, opEnd}, 12, 91, 0x3F, {"Voicing(0,0)"}, {}},
        SInstrCase{"VoicingZero", {opVoicing, opEnd}, 12, 0, 0x3F, {"Voicing(0,0)"}, {}}),
    [](const ::testing::TestParamInfo<SInstrCase>& info) { return std::string(info.param.m_pszName); });

// Opcode 24 is no instruction. The interpreter must stop on it, as it cannot tell how many operand
// bytes to step over.
TEST(InterpreterDeathTest, InvalidOpcodeAsserts) {
  EXPECT_DEATH(RunProgram({24, opEnd}, 0, 64), "false");
}

// Checks both ends of the range 1 to 6 through two instructions: 7 when sounding a string and 0
// when testing one. Either would otherwise become a string index outside 0 to 5.
TEST(InterpreterDeathTest, StringOperandOutsideOneToSixAsserts) {
  EXPECT_DEATH(RunProgram({opStringOn, 7, 0, opEnd}, 0, 64), "nString");
  EXPECT_DEATH(RunProgram({opIfString, 0, opEndIf, opEnd}, 0, 64), "nString");
}

TEST(ScriptDeathTest, NullProgramAsserts) {
  EXPECT_DEATH(CGtrScript(nullptr, 0, false, CGtrScript::familySound), "mkpk_byteCode");
}

// ---- Built-in scripts and the key table

TEST(GtrScript, LargestAdvanceOfTheBuiltInScriptsIsForty) {
  // The maximum is taken over the built-in scripts and comes from script 9. Adding a script with a
  // larger advance, or shortening script 9, changes this value.
  EXPECT_EQ(40u, CGtrScript::GetMaxAdvance());
  EXPECT_EQ(40u, CGtrScript::GetBuiltIn(9).GetAdvance());
  EXPECT_EQ(30u, CGtrScript::GetBuiltIn(7).GetAdvance());
  EXPECT_EQ(30u, CGtrScript::GetBuiltIn(15).GetAdvance());
}

// One key with its layout, 1 for direct and 0 for shifted, the script index it must map to, and
// the built-in scripts expected for note on and note off.
struct SKeyCase {
  int m_nKey, m_nLayout, m_nIndex;
  int m_nOnScript, m_nOffScript;  // built-in numbers, -1 none
};

class KeyTable : public ::testing::TestWithParam<SKeyCase> {};

// The layout matters only for turning the key into an index; both lookups then use that index.
// Scripts are compared by address, so the table must return the built-in object itself and not an
// equal copy. A null pointer means the key does nothing.
TEST_P(KeyTable, MapsKeysToScripts) {
  const SKeyCase& c = GetParam();
  const BYTE byIndex = CGtrScript::ScriptIndexOfKey(static_cast<BYTE>(c.m_nKey), static_cast<BYTE>(c.m_nLayout));
  EXPECT_EQ(c.m_nIndex, byIndex);
  auto Expected = [](int n) { return n < 0 ? nullptr : &CGtrScript::GetBuiltIn(n); };
  EXPECT_EQ(Expected(c.m_nOnScript), CGtrScript::GetNoteOnScript(byIndex));
  EXPECT_EQ(Expected(c.m_nOffScript), CGtrScript::GetNoteOffScript(byIndex));
}

// In the zero layout key 36 becomes 24 and key 60 becomes 96, a shift of +36. Key 91 lands on 127,
// the highest index, so 92 is the first key that the shift would push out of range. Cases sit on
// both sides of each border, which is where a change to the ranges shows first.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, KeyTable,
    ::testing::Values(
        // Direct layout: the key is the index.
        SKeyCase{0, 1, 0, 26, -1}, SKeyCase{11, 1, 11, 26, -1}, SKeyCase{12, 1, 12, 5, -1},
        SKeyCase{13, 1, 13, -1, -1}, SKeyCase{23, 1, 23, -1, -1}, SKeyCase{24, 1, 24, 28, -1},
        SKeyCase{29, 1, 29, 9, -1}, SKeyCase{31, 1, 31, 7, -1}, SKeyCase{35, 1, 35, 29, -1},
        SKeyCase{36, 1, 36, 24, -1}, SKeyCase{42, 1, 42, 18, -1}, SKeyCase{45, 1, 45, 19, -1},
        SKeyCase{46, 1, 46, 28, 25}, SKeyCase{47, 1, 47, 6, 29}, SKeyCase{48, 1, 48, 27, 1},
        SKeyCase{70, 1, 70, 27, 1}, SKeyCase{95, 1, 95, 27, 1}, SKeyCase{96, 1, 96, 0, 4},
        SKeyCase{127, 1, 127, 0, 4},
        // Zero layout: 36-59 down an octave onto the strums and strings, 60-91 up onto the
        // sounds; 92-95 keep their index and pass notes on.
        SKeyCase{35, 0, 35, 29, -1}, SKeyCase{36, 0, 24, 28, -1}, SKeyCase{40, 0, 28, 11, -1},
        SKeyCase{59, 0, 47, 6, 29}, SKeyCase{60, 0, 96, 0, 4}, SKeyCase{70, 0, 106, 0, 4},
        SKeyCase{91, 0, 127, 0, 4}, SKeyCase{92, 0, 92, 27, 1}, SKeyCase{93, 0, 93, 27, 1},
        SKeyCase{127, 0, 127, 0, 4}));

TEST(GtrScript, FamiliesOfTheBuiltInScripts) {
  using F = CGtrScript::EGtrScriptFamily;
  // The position in this table is the script number, so a new built-in script needs its family
  // added at the matching place. A missing entry at the end would compile and silently read as the
  // family with value 0.
  const F aeFamily[CGtrScript::knBuiltInScripts] = {
      F::familySound,  F::familyOwnerNote, F::familyStrum,  F::familyString, F::familySound,  F::familyControl,
      F::familyStrum,  F::familyStrum,     F::familyStrum,  F::familyStrum,  F::familyStrum,  F::familyStrum,
      F::familyStrum,  F::familyStrum,     F::familySound,  F::familyStrum,  F::familySound,  F::familyString,
      F::familyString, F::familyString,    F::familyString, F::familyString, F::familyString, F::familyString,
      F::familyString, F::familyStrum,     F::familyControl, F::familyOwnerNote, F::familyStrum, F::familyStrum};
  // Script 18, the damping, belongs to the string family yet must replace a running script, so the
  // family alone does not decide which scripts take over.
  for (int n = 0; n < CGtrScript::knBuiltInScripts; ++n) {
    const CGtrScript& rkoScript = CGtrScript::GetBuiltIn(n);
    EXPECT_EQ(aeFamily[n], rkoScript.GetFamily()) << "script " << n;
    // Strums and the damping take over the interpreter; the rest run beside it.
    EXPECT_EQ(aeFamily[n] == F::familyStrum || n == 18, rkoScript.ReplacesRunning()) << "script " << n;
  }
}

}  // namespace
