/*
 * Executes guitar byte code by turning each instruction into calls on a script player. Take sets
 * the program pointer, base key and velocity, which stay in force across waits. RunToWait then
 * steps until an instruction answers a nonzero wait or opEnd clears the pointer. The caller keeps
 * the time and calls RunToWait again to go on after a wait. A player must be set before the first
 * step.
 */
#include "Varix/Libs/ArrLib/GtrInterpreter.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {

typedef IGtrScriptPlayer::TStringCount TStringCount;

// Strings are 1..6 in scripts and 0..5 in the player.
TStringCount StringOf(int8_t cOperand) {
  const int nString = cOperand - 1;
  VARIX_ASSERT(nString >= 0 && nString < IGtrScriptPlayer::NumOfStrings);
  return static_cast<TStringCount>(nString);
}

// Operand bytes that follow each opcode.
constexpr BYTE kabyOperandCount[numof_gtrOpcodes] = {
    0, 1, 1, 0, 0, 2, 2, 1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};

constexpr int8_t kcChordNone = 127;
constexpr int8_t kcLastChordVelocity = CChord::knChordTypes;  // types 0..23 from velocities 1..24
constexpr int8_t kcVoicings = 90;                            // 6 positions x 15 string sets
constexpr int8_t kcPositions = 6;

}  // namespace

void CGtrInterpreter::Take(const CGtrScript& rkoScript, int8_t base, int8_t velocity) {
  // The byte code is not copied, so it must outlive the run, including its waits.
  mp_pc = rkoScript.GetByteCode();
  m_base = base;
  m_velocity = velocity;
}

// The int8_t cast wraps a sum above 127 to a negative value, and the sign of d tells which end was
// passed: 120 + 10 becomes -126 and gives 127, 5 - 10 gives 1. A sum of exactly 0 is passed on as
// 0.
int8_t CGtrInterpreter::ClampedVelocity(int8_t d) const {
  const int8_t c = static_cast<int8_t>(m_velocity + d);
  if (c >= 0) return c;
  return d < 0 ? 1 : 127;
}

int8_t CGtrInterpreter::KeyOf(int8_t d) const {
  const int8_t k = static_cast<int8_t>(m_base + d);
  return k < 0 ? 0 : k;
}

unsigned int CGtrInterpreter::RunToWait() {
  int skip = 0;
  // A wait is answered only while skip is 0, so a script that waits inside a conditional block
  // resumes correctly with a fresh counter. A wait of 0 ticks does not stop the loop.
  while (mp_pc) {
    const unsigned int uWait = ExecOneInstruction(skip);
    if (uWait != 0) return uWait;
  }
  return 0;
}

unsigned int CGtrInterpreter::ExecOneInstruction(int& skip) {
  VARIX_ASSERT(mp_player);
  VARIX_ASSERT(mp_pc);
  const int8_t cOpcode = mp_pc[0];
  if (cOpcode < 0 || cOpcode >= numof_gtrOpcodes) VARIX_ASSERT(false);
  const int8_t a = kabyOperandCount[cOpcode] > 0 ? mp_pc[1] : 0;
  const int8_t b = kabyOperandCount[cOpcode] > 1 ? mp_pc[2] : 0;
  // The pointer moves first: an action may hand the interpreter a new script (a pattern
  // chord damps the strings), which must not be overwritten afterwards.
  mp_pc = cOpcode == opEnd ? nullptr : mp_pc + 1 + kabyOperandCount[cOpcode];

  // Skip counts the open blocks being passed over. A nested condition raises it from 1 to 2, its
  // opElse is then ignored, and its opEndIf brings it back to 1, so only the outer opElse or
  // opEndIf resumes execution.
  if (skip > 0) {
    switch (cOpcode) {
      case opIfVelocity:
      case opIfString: ++skip; break;
      case opElse: if (skip == 1) skip = 0; break;
      case opEndIf: --skip; break;
      default: break;
    }
    return 0;
  }

  IGtrScriptPlayer& roPlayer = *mp_player;
  switch (cOpcode) {
    case opEnd: break;
    case opIfVelocity: if (!(m_velocity > a)) skip = 1; break;
    case opIfString: if (!roPlayer.HasChordString(StringOf(a))) skip = 1; break;
    // Reached while executing, opElse means the first branch has just run, so the other one is
    // skipped up to opEndIf.
    case opElse: skip = 1; break;
    case opEndIf: break;
    // Combined as unsigned bytes: a wait is 0..65535 ticks and never the sequencer's codes.
    case opWait: return (unsigned{static_cast<BYTE>(a)} << 8) | unsigned{static_cast<BYTE>(b)};
    case opStringOn: roPlayer.StringOn(StringOf(a), ClampedVelocity(b)); break;
    case opStringOff: roPlayer.StringOff(StringOf(a)); break;
    case opSoundOn: roPlayer.SoundOn(a, ClampedVelocity(b)); break;
    case opSoundOff: roPlayer.SoundOff(a); break;
    case opKeySoundOn: roPlayer.SoundOn(KeyOf(a), m_velocity); break;
    case opKeySoundOff: roPlayer.SoundOff(KeyOf(a)); break;
    case opRootOn: roPlayer.RootStringOn(m_velocity); break;
    case opRootOff: roPlayer.RootStringOff(); break;
    case opUpperRootOn: roPlayer.UpperRootStringOn(m_velocity); break;
    case opUpperRootOff: roPlayer.UpperRootStringOff(); break;
    case opAltBassOn: roPlayer.AltBassOn(m_velocity); break;
    case opAltBassOff: roPlayer.AltBassOff(); break;
    case opFifthOn: roPlayer.FifthStringOn(m_velocity); break;
    case opFifthOff: roPlayer.FifthStringOff(); break;
    case opChord: ExecChord(); break;
    // The sum is not pinned at 0 as in KeyOf, so a negative key can reach the player.
    case opPassNote: roPlayer.OwnerNote(static_cast<int8_t>(m_base + a), m_velocity); break;
    case opPassNoteDefault: roPlayer.OwnerNoteDefault(static_cast<int8_t>(m_base + a)); break;
    case opVoicing: ExecVoicing(); break;
    default: VARIX_ASSERT(false);
  }
  return 0;
}

void CGtrInterpreter::ExecChord() {
  // The velocity of a chord control note comes from style data: one outside the chord
  // range leaves the pattern chord as it is.
  if (m_velocity < 0 || (m_velocity > kcLastChordVelocity && m_velocity != kcChordNone)) {
    CSystemApi::Print("CGtrInterpreter::ExecOneInstruction - Chord velocity %d out of range, ignored\n", m_velocity);
    return;
  }
  if (m_velocity == 0 || m_velocity == kcChordNone) {
    mp_player->SetPatternChord(CChord::NoChord());
    return;
  }
  // The remainder of a negative base is negative in C++, hence the added 12: base -1 gives root
  // 11, base 62 gives root 2. The root also serves as the bass.
  const BYTE byRoot = static_cast<BYTE>(((m_base % 12) + 12) % 12);
  mp_player->SetPatternChord(CChord(static_cast<CChord::EChordType>(m_velocity - 1), byRoot, byRoot));
}

void CGtrInterpreter::ExecVoicing() {
  const int v = m_velocity;
  // Position runs fastest: velocity 8 gives position 1 of string set 1, velocity 90 position 5 of
  // set 14. Any velocity outside 1..90 selects position 0 and set 0.
  if (v >= 1 && v <= kcVoicings) {
    mp_player->SetVoicing(static_cast<int8_t>((v - 1) % kcPositions), (v - 1) / kcPositions);
  } else {
    mp_player->SetVoicing(0, 0);
  }
}
