#pragma once
// Handles, tick codes and modes shared by sequences, the scheduler and the sequencer API.
#include "Varix/Kernel/SeqBase/Locator.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

// A sequence's timer slot; NO_HSEQSLOT while the sequence is not registered.
typedef WORD HSEQSLOT;
constexpr HSEQSLOT NO_HSEQSLOT = 0xFFFF;

// Codes a tick delta can carry instead of a tick count.
constexpr TTICK SEQ_TERMINATE = TTICK_MAX;  // the sequence ends (its slot locks)
constexpr TTICK SEQ_SUSPEND = 0xFFFFFFFE;    // the slot sleeps until it is moved again
constexpr TTICK SEQ_LASTCODE = SEQ_SUSPEND;  // every real delta lies below this

// One MIDI clock is 16 ticks: the scheduler's 16 buckets make one clock each turn.
constexpr int RES_F8_SHL = 4;
constexpr TTICK TICKS_PER_CLOCK = 1u << RES_F8_SHL;
constexpr TTICK TICKS_PER_QUARTER = 384;

// How a start waits for the link master: not at all, its next beat, its next bar.
enum ELinkMode { linkModeFree = 0, linkModeBeat = 1, linkModeBar = 2, numof_linkModes = 3 };

enum ESeekMode { seekModeNormal = 0, seekModeSilent = 1 };

// A slot's state as the outside sees it.
enum ESlotStateValue { slotNotRunning = 0, slotWaitingToStart = 1, slotRunning = 2 };

// Tempo travels as microseconds per quarter note; 120 BPM.
constexpr DWORD DEFAULT_TEMPO_US = 500000;

// A position in musical terms, as reported to listeners and sent on metronome links.
typedef CLocator::SPosition SSeqPosition;

// What a sequence tells about its place: used to align starts on a link master.
struct SSeqPositionInfo {
  TTICK m_tCurrentTick;
  TTICK m_tSignTick;
  BYTE m_byNumerator;
  BYTE m_byDenomExp;
};
