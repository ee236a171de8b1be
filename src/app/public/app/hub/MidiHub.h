#pragma once
// The MIDI hub: where keys, joystick, pedals, MIDI in, the arranger, the song player, the
// ensemble generator, the script and the diagnosis meet the tone generator, MIDI out, the
// song recorder and the engine's input.
//
// Two routers: the keyboard router (keyboard-like sources: transpose, split, held-key memory,
// the four keyboard parts) and the generated-MIDI router (style parts, song tracks, bank and
// program bookkeeping). Each call holds its router's lock of its source for its whole run.
// Settings are relaxed atomics read without a lock: a change made while a message is routed
// applies from the next one.
//
// Lock order (outermost first): the keyboard-router source locks (Source_Keyboard before
// Source_MidiApiGenerated_KeyboardNoteOff when both are held), the ensemble lock, a
// generated-router source lock, the note-list lock. The note-list lock is held only around
// list operations and never while calling out; no code calls a router while holding the
// lock that router takes for the same source.
//
// Threads: the hub has no thread of its own; each router runs on its caller's thread. The
// keyboard router is called by the key-scanner thread (keys, pedals), the panel receive thread
// and the MIDI input thread; the generated router by the engine pump (the arranger's and the
// song player's output), the ensemble generator inside the keyboard router and the diagnosis;
// the pages and the script change and send through api::midi (MidiApi.h) under the same locks.
// All of them share the state below: settings as relaxed atomics, note lists and held keys
// under the byte spin locks above. What leaves the hub goes, still under the source's lock, to
// the tone generator's input ring (a full ring makes any caller but the pump wait), the MIDI out
// writer (a slow device holds a message for about 2 ms), "MIDIToVarix" (the port's byte spin
// lock; the pump empties it) and the song recorder's record ring. The audio thread calls only
// api::midi::init, once in its set-up before it turns real time; it never routes.
//
// Callers hand one complete message, status first. A source outside 0-11, a message shorter
// than its status needs or a data byte of 0x80 or more is refused and counted; nothing is
// read past the message.
#include <atomic>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "app/hub/NoteList.h"
#include "tonegen/Relaxed.h"

namespace tonegen {
class CToneGenerator;
}

namespace api {
namespace midi {

enum Source : int32_t {
  Source_Keyboard = 0,
  Source_Midi = 1,
  Source_KeyboardMidiNum = 2,
  Source_Arranger = 2,
  Source_Sequencer = 3,
  Source_Ensemble = 4,
  Source_RTPatcher = 5,
  Source_MidiApiGenerated_toSeqTgMidiOut = 6,
  Source_MidiApiGenerated_toSeqMidiOut = 7,
  Source_MidiApiGenerated_toTgMidiOut = 8,
  Source_MidiApiGenerated_toTg = 9,
  Source_MidiApiGenerated_KeyboardNoteOff = 10,
  Source_ProductSpecific = 11,
};
constexpr int kSourceCount = 12;

// The twelve panel parts.
enum TrackIndex : int32_t {
  Upper1 = 0, Upper2, Upper3, Lower, Drum, Perc, Bass, Acc1, Acc2, Acc3, Acc4, Acc5,
  TrackIndexNum
};
// The four keyboard parts.
enum RtTrackIndex : int32_t { RtLower = 0, RtUpper1, RtUpper2, RtUpper3, RtTrackNum };
enum StyleTrackIndex : int32_t {
  StyleDrum = 0, StylePerc, StyleBass, StyleAcc1, StyleAcc2, StyleAcc3, StyleAcc4, StyleAcc5, StyleTrackNum
};
constexpr int kMidiTrackNum = 16;

enum : int32_t { Upper1Smf = 16, Upper2Smf = 17, Upper3Smf = 18, LowerSmf = 19 };
enum : int32_t {
  Upper1Default = 0, Upper2Default = 1, Upper3Default = 2, LowerDefault = 3, BassDefault = 8, DrumDefault = 9,
  PercDefault = 10, Acc1Default = 11, Acc2Default = 12, Acc3Default = 13, Acc4Default = 14, Acc5Default = 15
};
enum : int32_t { QuarterTonePedalOff = 0, QuarterTonePedalOn = 1 };
// Zone activity parameters of the UI message.
enum : int32_t { UpperToZero = 0, UpperFromZero = 1, LowerToZero = 2, LowerFromZero = 3 };

// Routers (any thread).
void routeKeyboardMidiInput(int source, const uint8_t* message, int length);
void routeGeneratedMidi(int source, const uint8_t* message, int length);

}  // namespace midi
}  // namespace api

namespace app {
namespace hub {

using tonegen::TRelaxed;

struct SRtPart {
  TRelaxed<uint8_t> channel{0};
  TRelaxed<uint8_t> mute{0};
  TRelaxed<int8_t> octaveShift{0};
  TRelaxed<int8_t> velocityLow{1};
  TRelaxed<int8_t> velocityHigh{127};
  TRelaxed<uint8_t> ensemblePart{0};
  TRelaxed<uint8_t> pitchBendEnable{1}, modulationEnable{1}, damperEnable{1}, expressionEnable{1};
  CNoteList notes;  // under the note-list lock
};

struct SStylePart {
  TRelaxed<uint8_t> channel{0};
  TRelaxed<uint8_t> mute{0};
  TRelaxed<int8_t> octaveShift{0};
  CNoteList notes;
};

struct SMidiTrack {
  TRelaxed<uint8_t> channel{0};
  TRelaxed<uint8_t> mute{0};
  CNoteList notes;
};

struct SHeldKey {
  int8_t note = -1;
  int32_t zone = 0;
};

struct SHubState {
  TRelaxed<uint8_t> globalChannel{0};
  TRelaxed<uint8_t> splitSwitch{1};
  TRelaxed<uint8_t> splitPoint{60};
  TRelaxed<int32_t> effectiveSplitPoint{60};
  TRelaxed<int32_t> transpose{0};
  TRelaxed<uint8_t> ensembleSwitch{0};
  TRelaxed<uint8_t> localControl{1};
  TRelaxed<uint8_t> quarterTonePedal{0};
  TRelaxed<uint8_t> fixedVelocity{0};
  TRelaxed<uint8_t> songMode{0};
  TRelaxed<int8_t> lastNote{0};
  TRelaxed<int32_t> stylePerformanceCount{0};
  TRelaxed<uint8_t> partChannel[api::midi::TrackIndexNum];

  SRtPart rt[api::midi::RtTrackNum];
  SStylePart style[api::midi::StyleTrackNum];
  SMidiTrack track[api::midi::kMidiTrackNum];

  // Per tone-generator channel (20).
  TRelaxed<uint8_t> bankMsb[20], bankLsb[20];
  TRelaxed<int32_t> soundNumber[20];
  TRelaxed<uint8_t> velocityHalving[api::midi::StyleTrackNum];
  std::atomic<int32_t> styleProgramChangeBlock{0};

  // Held-key memory and zone counters: under the keyboard sources' locks and changed only by
  // the keyboard router and the mode operations, under the note-list lock.
  SHeldKey held[128];
  int32_t upperCount = 0, lowerCount = 0;

  CByteSpinLock keyboardLocks[api::midi::kSourceCount];
  CByteSpinLock generatedLocks[api::midi::kSourceCount];
  CByteSpinLock noteListLock;

  std::atomic<uint32_t> refusedMessages{0};
};

SHubState& hubState();
// The tone generator once it exists (null before).
tonegen::CToneGenerator* toneGenerator();

// The bytes a status needs (1 to 3), 0 for a status the routers do not take.
int messageLength(uint8_t byStatus);
// Counts and refuses a bad call: false when source, length or a data byte is wrong.
bool acceptMessage(int nSource, const uint8_t* pkbyMessage, int nLength, bool bAllowSystem);

// Destinations.
void toToneGenerator(const uint8_t* pkbyMessage);
void toMidiOut(const uint8_t* pkbyMessage, int nLength);
void toRecorder(const uint8_t* pkbyMessage);
void toEngine(const uint8_t* pkbyMessage);
// The part's message on its channel to the tone generator (local control or song mode on)
// and, when ready and below 16, to the recorder (local control on) and MIDI out.
void sendPartMessage(const uint8_t* pkbyMessage, int nChannel);

// The part dispatcher of keyboard notes (transposed note in byte 1) for zone 0, 1 or 2.
void dispatchToParts(const uint8_t* pkbyMessage, int nZone);
// Releases a list's notes: all-sound-off first when asked, then the entries taken out under
// the note-list lock and their note-offs (velocity 64) sent after it, on channels below 16;
// the recording variant also hands them to the recorder.
void releaseNotes(CNoteList& roList, int nChannel, bool bAllSoundOff, bool bRecording);

// The keyboard router's body, the source's lock held by the caller.
void routeKeyboardLocked(int nSource, const uint8_t* pkbyMessage, int nLength);

// Both keyboard sources that change the held-key memory, Source_Keyboard's lock first: held
// by generated keyboard note-offs and by the operations that release or forget held keys, so
// that no key is pressed between their release and their forgetting.
class CHeldKeyLocks {
 public:
  CHeldKeyLocks();
  ~CHeldKeyLocks();
  CHeldKeyLocks(const CHeldKeyLocks&) = delete;
  CHeldKeyLocks& operator=(const CHeldKeyLocks&) = delete;
};

}  // namespace hub
}  // namespace app
