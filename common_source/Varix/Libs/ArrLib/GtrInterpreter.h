#pragma once
// Runs guitar scripts against a script player, one instruction at a time. A script waits by
// returning its wait in ticks; the caller resumes it later. A skip counter, owned by the
// caller, carries the conditional blocks: while it is above 0 actions are skipped and only
// the block structure is followed.
#include <cstdint>

#include "Varix/Libs/ArrLib/GtrScript.h"
#include "Varix/Libs/ArrLib/GtrScriptPlayer.h"

class CGtrInterpreter {
 public:
  CGtrInterpreter() = default;
  explicit CGtrInterpreter(IGtrScriptPlayer* poPlayer) : mp_player(poPlayer) {}

  void SetPlayer(IGtrScriptPlayer* poPlayer) { mp_player = poPlayer; }
  // Takes the script from its first instruction; a running script is abandoned.
  void Take(const CGtrScript& rkoScript, int8_t base, int8_t velocity);
  bool IsRunning() const { return mp_pc != nullptr; }
  int8_t GetBase() const { return m_base; }
  int8_t GetVelocity() const { return m_velocity; }

  // Executes the instruction at the program pointer, moves past it (null after opEnd) and
  // answers the wait in ticks, or 0.
  unsigned int ExecOneInstruction(int& skip);
  // Executes from a fresh skip counter up to the next wait (answered) or the end (0).
  unsigned int RunToWait();

 private:
  // The operand velocity: velocity + d, pinned to 1 or 127 when it wraps below 0.
  int8_t ClampedVelocity(int8_t d) const;
  // base + d, 0 when below 0.
  int8_t KeyOf(int8_t d) const;
  void ExecChord();
  void ExecVoicing();

  IGtrScriptPlayer* mp_player = nullptr;
  const int8_t* mp_pc = nullptr;
  int8_t m_base = 0;
  int8_t m_velocity = 0;
};
