#pragma once
// Guitar scripts: small byte-code programs of what a guitarist's right hand does (strums,
// picked strings, damping, noises, chord and voicing selection), the table that gives each
// control key of a guitar pattern its note-on and note-off script, and the mapping of
// pattern keys onto that table.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixTypes.h"

// Instruction set. Every operand is a signed byte; strings are numbered 1..6 in operands.
enum EGtrOpcode : int8_t {
  opEnd = 0,
  opIfVelocity = 1,      // x: block runs when the velocity is above x
  opIfString = 2,        // s: block runs when string s belongs to the chord and the string set
  opElse = 3,
  opEndIf = 4,
  opWait = 5,            // hi, lo: wait (hi << 8 | lo) ticks
  opStringOn = 6,        // s, d: string s at velocity + d
  opStringOff = 7,       // s
  opSoundOn = 8,         // k, d: sound k at velocity + d
  opSoundOff = 9,        // k
  opKeySoundOn = 10,     // d: sound base + d at the velocity
  opKeySoundOff = 11,    // d
  opRootOn = 12,
  opRootOff = 13,
  opUpperRootOn = 14,
  opUpperRootOff = 15,
  opAltBassOn = 16,
  opAltBassOff = 17,
  opFifthOn = 18,
  opFifthOff = 19,
  opChord = 20,          // pattern chord: type velocity - 1 on root base mod 12; 0 and 127 none
  opPassNote = 21,       // d: pass base + d on to the owner at the velocity
  opPassNoteDefault = 22,  // d: pass base + d on at velocity 64
  opVoicing = 23,        // position and string set from the velocity
  numof_gtrOpcodes = 24
};

class CGtrScript {
 public:
  enum EGtrScriptFamily : int32_t {
    familyNone = 0,
    familyControl = 1,    // chord and voicing selection
    familyStrum = 2,      // strums and figures over several strings
    familyString = 3,     // one string, or the damping of all strings
    familyOwnerNote = 4,  // notes passed on to the track arrangement
    familySound = 5       // noises
  };

  static constexpr int32_t knBuiltInScripts = 30;
  static constexpr int32_t knScriptIndices = 128;

  CGtrScript(const int8_t* mkpk_byteCode, unsigned int uAdvance, bool bReplacesRunning, EGtrScriptFamily eFamily);

  const int8_t* GetByteCode() const { return mkpk_byteCode; }
  // Ticks by which the script must start before the note that triggers it.
  unsigned int GetAdvance() const { return m_advance; }
  // True: takes over the engine's interpreter; false: runs at once beside a running script.
  bool ReplacesRunning() const { return m_bReplacesRunning; }
  EGtrScriptFamily GetFamily() const { return m_eFamily; }
  bool PlaysStrings() const { return m_eFamily == familyStrum || m_eFamily == familyString; }

  // The largest advance of any script built so far (40 with the built-in scripts).
  static unsigned int GetMaxAdvance() { return s_maxAdvance; }

  // The script table index of a pattern key: the key itself with a direct key layout,
  // otherwise the key moved by its key offset (36-59 down 12, 60-91 up 36).
  static BYTE ScriptIndexOfKey(BYTE byKey, BYTE byDirectKeyLayout);
  // The note-on or note-off script of a table index; null for an empty cell or an index
  // outside the table.
  static const CGtrScript* GetScript(BYTE byIndex, bool bNoteOn);
  static const CGtrScript* GetNoteOnScript(BYTE byIndex) { return GetScript(byIndex, true); }
  static const CGtrScript* GetNoteOffScript(BYTE byIndex) { return GetScript(byIndex, false); }
  // Script number n of the built-in set (n below knBuiltInScripts).
  static const CGtrScript& GetBuiltIn(int32_t n);

 private:
  const int8_t* mkpk_byteCode;
  unsigned int m_advance;
  bool m_bReplacesRunning;
  EGtrScriptFamily m_eFamily;

  static unsigned int s_maxAdvance;
};
