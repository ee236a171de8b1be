#pragma once
// The arranger's commands from the pages and the script: controller messages on MIDI channel
// 6 written into the kernel's MIDI input buffer (the writer of app/CorePeers.h), under the arranger
// command lock (ArrangerCommandLock.h) so that one command's bytes stay together. Controller
// 82 carries the command code, 83 a tempo's low seven bits.
//
// Arguments are limited to their ranges so that every byte written is a data byte: tempo
// 30-240, element arguments to their tables (intro and ending 0-1, variation and fill 0-3),
// chord-recognition mode 0-3; styleSelect writes nothing unless the style is below the
// resource count. Any thread; a command written before the engine runs waits in the buffer.

namespace api {
namespace chordVariation {

void tempoChange(int bpm);
// Resource s as row s / 16 (in controller 0, which the arranger reads, and in 32) and column
// s % 16 (the program change).
void styleSelect(int style);
void intro(int n);      // intros 1-2
void variation(int n);  // variations 1-4
void fill(int n);       // fills 1-4
void end(int n);        // endings 1-2
void breakCommand();
void countIn();
void function(int f);  // 0 start, otherwise stop
void bassInversion(int on);
void enableChordMemory();
void disableChordMemory();
void chordRecognition(int mode);
void inhibitArrangerProgram(int on);
// All notes off on channel 1, where chord recognition hears the lower part.
void resetChordDetection();

}  // namespace chordVariation
}  // namespace api

// The arranger program switch that the split switch sends; no script function.
void sendArrangerProgramSwitch(int on);

