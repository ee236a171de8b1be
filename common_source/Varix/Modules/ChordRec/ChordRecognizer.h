#pragma once
// The chord recogniser behind the recognition task: keeps the held keys, schedules one
// analysis a settling window after each burst of key events, sends the chords on, sounds
// them and answers the configuration items.
#include <atomic>

#include "Varix/Modules/ChordRec/ChordAnalyzer.h"
#include "Varix/Modules/ChordRec/ChordNotes.h"
#include "Varix/Modules/ChordRec/ChordRecHost.h"

class CChordRecognizer {
 public:
  // Configuration items (the kind byte of a message to the task).
  enum EChordRecCfgItem : BYTE {
    cfgChordMemory = 0,
    cfgBassInversion = 1,
    cfgSettlingWindow = 2,
    cfgMode = 3,
    cfgPresentChord = 4,
    cfgGetChordMemory = 5,
    cfgGetBassInversion = 6,
    cfgGetSettlingWindow = 7,
    cfgGetMode = 8,
    cfgGetChord = 9,
    cfgFullKeyboardOn = 10,
    cfgFullKeyboardOff = 11,
    cfgReset = 12,
    cfgForceSend = 13,
    cfgTransposition = 14,
    cfgReleaseNotes = 15,
    cfgEnable = 16,
    cfgDisable = 17,
    cfgForceSend2 = 19,
    cfgInputNotTransposed = 25,
    cfgItemCount = 30
  };

  static constexpr int32_t kiNoteOnWindowMs = 30;
  static constexpr int32_t kiReleaseWindowMs = 100;
  static constexpr BYTE kbyDefaultVelocity = 64;

  explicit CChordRecognizer(IChordRecHost& rHost);

  // Sets the first settling window; the host's level period must be known.
  void Init();
  // A list of channel events from the chord part. True when it held key events (the list
  // is then used up); false when it is to be passed on unchanged.
  bool TakeEvents(const CLinkedEvent* poHead, const CLinkedEvent* poTail, DWORD dwNow);
  // The settling window ran out: analyse, send, sound and suspend.
  void Analyse();
  // A chord from outside, as if recognised; cCallerTransposition is the one it was made in.
  void ExecuteChord(CChord oChord, BYTE byVelocity, int8_t cCallerTransposition);
  // Answers 0, or -1 for a message without payload.
  int Configure(BYTE byItem, BYTE* pbyData, WORD wLength, bool bHasData);

  void SetInputTransposed(bool bOn) { m_oSettings.m_bInputTransposed = bOn; }

  // Written here, read by the user interface on its own thread.
  const std::atomic<DWORD>* GetCurrentChordWord() const { return &m_aCurrentChord; }
  CChord GetCurrentChord() const { return CChord(m_aCurrentChord.load(std::memory_order_relaxed)); }
  CChord GetPlayedChord() const { return m_oNotes.GetPlayed(); }
  const SChordRecSettings& GetSettings() const { return m_oSettings; }
  bool IsEnabled() const { return m_bEnabled; }
  const CKeysMap& GetKeys() const { return m_oKeys; }
  const CChordNotes& GetNotes() const { return m_oNotes; }

 private:
  WORD WindowRuns(int32_t iWindowMs);
  void Schedule(int32_t iWindowMs);
  void Rearm();
  int32_t ReleaseWindowMs() const;
  void Send(CChord oChord, BYTE byVelocity);
  bool ShouldSend(CChord oChord) const;
  void SetCurrentChord(CChord oChord) { m_aCurrentChord.store(oChord.GetWord(), std::memory_order_relaxed); }
  void Retranspose();
  // Any type byte 0xFF is no chord; other words must be well formed.
  static bool Normalise(CChord& rChord);

  IChordRecHost& m_rHost;
  SChordRecSettings m_oSettings;
  bool m_bEnabled = true;
  bool m_bChordMemory = true;
  std::atomic<DWORD> m_aCurrentChord{CChord::kdwNoChord};
  int8_t m_cTranspositionAtSend = 0;
  BYTE m_byNoteVelocity = kbyDefaultVelocity;
  BYTE m_byAlwaysOutputArmed = 1;
  BYTE m_byForceSend = 0;
  CKeysMap m_oKeys;
  CChordNotes m_oNotes;
};
