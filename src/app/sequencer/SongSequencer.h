#pragma once
// The song sequencer: one object for the whole run that plays song memory into its output ring
// and records the hub's part messages from its record ring, measure by measure at a tempo of
// its own. The engine pump ticks it every 2 ms and drains the output ring into "MIDIFromSeq".
//
// Threads. The tick runs on the pump's thread under the object lock. The pages and the script
// call the operations, which take the object lock and mostly only leave requests that the
// next tick carries out. The recorder (the hub's threads) takes no object lock: it writes the
// record ring, whose writers are serialised by the ring's own lock, and leaves the start from
// standby as a request. The fields other threads read without the lock are atomic.
// The output ring is the pump's alone: the tick fills it and the pump drains it in the same
// cycle. What the tick tells the pages goes to the UI queue; its notify callbacks run on the
// pump's thread. The audio thread never calls the sequencer.
#include <atomic>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "app/sequencer/SongEvent.h"

namespace app {
namespace sequencer {

using FNotify = void (*)(int);

// Status bits.
enum : uint32_t {
  Status_Recording = 1,
  Status_Playing = 2,
  Status_Notify = 8,
  Status_Loop = 0x40,
  Status_Standby = 0x100,
  Status_BeatStarted = 0x1000,
  Status_MeasureStarted = 0x2000,
  Status_Enabled = 0x8000,
  Status_WriteMark = 0x10000,
};
// Request bits.
enum : uint32_t {
  Request_Transport = 1,
  Request_RecordModes = 2,
  Request_Locate = 4,
  Request_Loop = 0x10,
  Request_StandbyStart = 0x20,
  Request_PunchIn = 0x400,
  Request_PunchOut = 0x800,
};
// Slot 0 codes.
enum : int {
  Message_MaxMeasures = 5,
  Message_MergeNoMemory = 6,
  Message_FewMeasures = 7,
  Message_FewMemory = 8,
  Message_LoadNoMemory = 9,
  Message_MemoryFull = 10,
};

struct SSongPoint {
  int32_t nMeasure;  // -1 when not set
  int32_t nPosition;
};

class SongSequencer {
 public:
  static constexpr int knMemoryEvents = 100000;
  static constexpr int knOutRingSize = 2048;
  static constexpr int knRecordRingSize = 2046;
  static constexpr int knReserve = 64;

  SongSequencer();
  SongSequencer(const SongSequencer&) = delete;
  SongSequencer& operator=(const SongSequencer&) = delete;

  // Core.
  void initialize(int nReserve);
  int tick(uint32_t dwMs);
  int setCallback(FNotify pfn, int nSlot);
  void resetMidiOut();
  int midiOutCount() const;
  int midiOutByte();

  // Recording.
  void recordMidiIn(uint8_t byStatus, uint8_t byData1, uint8_t byData2);
  void prepareRecord(int nMeasure, bool bContinue);
  void armRecord();
  void setTrackRecordMode(int nChannel, int nMode);
  void setAllTrackRecordModes(int nMode);
  void setEditTrack(int nMode);
  void markEditTrack(int nChannel);
  void unmarkEditTrack(int nChannel);
  int requestPunchIn();
  int requestPunchOut();
  void emitPartSetup();
  void emitStyleSounds();
  void flushMidiBuffer();
  void requestRecordStop();

  // Transport.
  void start();
  void pause();
  void stop();
  void locate(int nMeasure);
  void goToTop();
  void fastForward();
  void rewind();
  void clearSong();
  void setLoopLength(int n);
  void startLoop();
  void stopLoop();
  int isLoopEnabled() const;
  void markA();
  void markB();
  void startAbLoop();
  int32_t setTempo(int nTempo);
  void requestRecordTempo();
  int32_t setTimeSignature(int nNumerator, int nDenominator);
  void tellArrangerBeatPosition(int nBeat, int nDenominatorExp);
  void useManualTempo();

  // Standard MIDI Files (SmfLoader.cpp, SmfWriter.cpp).
  int loadSmf(const char* pszPath);
  // Format 0, one track, 480 ticks: the file through a temporary beside it, each write
  // checked. 0, or a negative errno value (nothing replaced).
  int saveSmf(const char* pszPath);
  bool isWriterBusy() const { return m_bWriterBusy.load(std::memory_order_acquire); }
  // A take being finished completes on the pump's next tick: waits up to 5 s for it (never on
  // the pump's thread); false when it is still being finished.
  bool awaitTake() const;

  // Readings.
  uint32_t status() const { return m_dwStatus.load(std::memory_order_relaxed); }
  int tempo() const { return m_nTempo.load(std::memory_order_relaxed); }
  int32_t step() const { return m_nStep.load(std::memory_order_relaxed); }
  int numerator() const { return m_nNumerator.load(std::memory_order_relaxed); }
  int denominator() const { return m_nDenominator.load(std::memory_order_relaxed); }
  int loopLength() const { return m_nLoopLength.load(std::memory_order_relaxed); }
  uint32_t recordRingDrops() const { return m_dwRecordDrops.load(std::memory_order_relaxed); }

  // A copy of the state a test or a page may look at, taken under the lock.
  struct SSnapshot {
    uint32_t dwStatus, dwMemoryFlags, dwRequests;
    int nMeasure, nBeat, nEventMeasure, nSongLength, nRecordStartMeasure;
    int32_t nPosition, nBarLength, nBeatLength, nSyncCorrection;
    uint8_t byTimeSignature;
    int nSongEnd, nPlay, nRecord, nFreeBytes, nCapacity, nLowMemory;
    SSongPoint tLoopA, tLoopB;
    uint8_t abyTrackModes[16], abyEditMarks[16];
  };
  SSnapshot snapshot();
  // Song memory [0, song end) copied out, under the lock (for tests and the writer).
  int copySong(SSongEvent* ptOut, int nMax);
  // Replaces song memory (a test's or a fixture's song), under the lock.
  void setSong(const SSongEvent* pktEvents, int nCount);

 private:
  // Tick steps.
  void applyTransportRequest();
  void fastForwardStep();
  void punchStep();
  void locateStep();
  void measureStep();
  void displayStep(int32_t nAdvance);
  void playStep();
  void recordStep();
  void standbyStartStep();
  void notifyStep();

  // Helpers, object lock held.
  bool emit(const uint8_t* pkbyBytes, int nLength);
  void emitTempo(int nTempo);
  int findMark(int nMeasure, int nEnd) const;
  // bNotesOff: a locate while playing sends the sequencer parts' notes off at once.
  void locateLocked(int nMeasure, bool bNotesOff = true);
  void resetSongLocked();
  void setTimeSignatureLocked(uint8_t byCode);
  int tempoBefore(int nIndex) const;
  void loopJump();
  void endOfSong();
  bool store(const SSongEvent& rkEvent);
  void stopRecordingFull();
  void storeChannelEvent(int nKind, uint8_t byStatus, uint8_t byData1, uint8_t byData2);
  void notify(int nSlot, int nValue) { m_apfnNotify[nSlot](nValue); }
  void postUi(int nKind, int nParam, int nValue);
  void partsAllNotesOff();

  // Record ring.
  bool putRecord(uint8_t by0, uint8_t by1, uint8_t by2);
  void putSetupBlock();

  // Take finishing (TakeFinisher.cpp).
  void finishRecording();
  void closeHangingNotes(int nFrom, int nTime);
  bool mergeTake();
  void removeTrailingMarks();
  void seekPlayPosition();

  std::atomic<uint32_t> m_dwStatus{0};
  uint32_t m_dwTickFlags = 0;
  uint32_t m_dwPreviousStatus = 0;
  uint32_t m_dwEndAction = 2;
  uint32_t m_dwEditMode = 0x80;
  // Song pointers as event indices.
  int m_nSongEnd = 0, m_nPlay = 0, m_nRecord = 0, m_nPunchInStart = 0, m_nPunchOutEnd = 0;
  FNotify m_apfnNotify[8];
  uint32_t m_dwMemoryFlags = 0;
  uint32_t m_dwLastTickMs = 0;
  std::atomic<int> m_nTempo{120};
  std::atomic<int32_t> m_nStep{62912};
  int m_nSongLength = 0, m_nRecordStartMeasure = 0, m_nEventMeasure = 0;
  int m_nMeasure = -1, m_nBeat = 9999;
  int32_t m_nPosition = knWhole;
  SSongPoint m_tPunchIn{-1, 0}, m_tPunchOut{-1, 0};
  bool m_bPunchedIn = false, m_bPunchedOut = false;
  uint32_t m_dwStopPosition = 0;
  int32_t m_nBarLength = knWhole, m_nBeatLength = knQuarter;
  uint8_t m_byTimeSignature = kbyCode44;
  std::atomic<int> m_nDenominator{4}, m_nNumerator{4};
  int m_nCapacity = 0, m_nFreeBytes = 0, m_nLowMemory = 0;
  std::atomic<uint32_t> m_dwRequests{0};
  uint32_t m_dwClearMask = 0, m_dwSetMask = 0;
  int m_nRememberedMeasure = -1, m_nRememberedBeat = 0;
  int32_t m_nRememberedPosition = knWhole;
  int m_nLocateMark = -1, m_nRecordStartPointer = -1;
  uint8_t m_abyPendingModes[16] = {};
  int32_t m_nNextBeat = knQuarter;
  int32_t m_nDisplayPosition = knWhole, m_nNextDisplayBeat = knQuarter;
  int32_t m_nDisplayBeatLength = knQuarter, m_nDisplayBarLength = knWhole;
  int32_t m_nSyncCorrection = 0;
  uint8_t m_abyEditMarks[16] = {};
  std::atomic<uint8_t> m_abyTrackModes[16];
  std::atomic<int> m_nLoopLength{1};
  bool m_bRecordTempoRequest = false;
  int m_nRecordTempo = 0;
  SSongPoint m_tLoopA{-1, 0}, m_tLoopB{-1, 0};
  int m_nFastForward = 0;
  bool m_bSetupPending = false;
  bool m_bManualTempo = false;
  // The end of the song's notes off, due at the next tick: by then the pump has routed what the
  // tick put into the output ring, the song's own last note-offs among it.
  bool m_bEndNotesOff = false;
  CByteSpinLock m_byObjectLock;
  CByteSpinLock m_byRequestLock;
  std::atomic<bool> m_bWriterBusy{false};
  std::atomic<bool> m_bStandbyStartTaken{false};

  // Output ring: the tick writes, the pump reads, both on the main thread.
  uint8_t m_abyOut[knOutRingSize];
  int m_nOutWrite = 0, m_nOutRead = 0;
  // Record ring: writers serialised by its lock, a message published once its three bytes
  // are stored; the tick reads.
  uint8_t m_abyRecord[knRecordRingSize];
  std::atomic<int> m_nRecordWrite{0}, m_nRecordRead{0};
  CByteSpinLock m_byRecordLock;
  std::atomic<uint32_t> m_dwRecordDrops{0};

  SSongEvent m_atMemory[knMemoryEvents];
};

// The global object and the free functions of the engine pump and the hub.
SongSequencer& songSequencer();

}  // namespace sequencer
}  // namespace app

int initSongSequencer();
int closeSongSequencer();
int songSequencerTick(uint32_t dwMs);
void songSequencerMidiIn(uint8_t byStatus, uint8_t byData1, uint8_t byData2);
void resetSequencerMidiOut();
int getSequencerMidiOutCount();
int getSequencerMidiOutByte();
bool isSmfWriterBusy();
