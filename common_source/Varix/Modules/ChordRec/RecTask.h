#pragma once
// The chord-recognition task "ChordRecTask": takes the chord part's events from the module
// router, runs the recogniser's analysis when its settling window has run out, answers the
// configuration items and sends chords on "ChordOut" and "ChrdOutAlways".
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Modules/ChordRec/ChordExecutor.h"
#include "Varix/Modules/ChordRec/ChordOut.h"
#include "Varix/Modules/ChordRec/ChordRecognizer.h"

class CRTRouter;

class CRecTask : public CTask, public IChordExecutor, private IChordRecHost {
 public:
  static constexpr int32_t LEVEL = 2;
  static constexpr WORD MSG_ID = 0x8012;

  CRecTask(CModule* poModule, CRTRouter* poRouter);
  ~CRecTask() override;

  using CTask::Exec;
  void Exec() override;
  int Exec(CMessage& roMsg) override;

  void ExecuteChord(DWORD dwChord, BYTE byVelocity, int8_t cCallerTransposition) override;
  // Every list the module router receives (the task owns it from here on).
  void PutEvents(CLinkedEvent* poListHead, CLinkedEvent* poListTail);
  void SetInputTransposed(bool bOn) { m_oRecognizer.SetInputTransposed(bOn); }

  const CChordRecognizer& GetRecognizer() const { return m_oRecognizer; }

 private:
  void SendChord(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) override;
  void SendChordKind1() override;
  void SendChordAlways(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) override;
  void PostChord(const std::atomic<DWORD>* pkaChord) override;
  void PutNote(BYTE byCode, BYTE byKey, BYTE byVelocity) override;
  void FlushNotes() override;
  int32_t GetLevelPeriodMs() override;
  WORD GetPeriod() override { return CTask::GetPeriod(); }
  void SetPeriod(WORD wRuns) override { CTask::SetPeriod(wRuns); }
  void Suspend(bool bOn) override { CTask::Suspend(bOn ? 1 : 0); }

  CRTRouter* m_poRouter;
  CChordOut* m_poChordOut;
  CChordOut* m_poChordOutAlways;
  CLinkedEvent* m_poNotesHead = nullptr;
  CLinkedEvent* m_poNotesTail = nullptr;
  CChordRecognizer m_oRecognizer;
};
