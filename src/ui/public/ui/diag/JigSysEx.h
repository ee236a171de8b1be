#pragma once
// The factory jig's side of the diagnosis: the handlers behind its SysEx requests (the
// parsing is the MIDI hub's) and the replies the pages and the handlers send it, each
// F0 ID 22 00 01 4C code data F7 through the MIDI hub as source 11. The jig state crosses
// threads (MIDI input thread and UI thread) and is atomic throughout.
#include <cstdint>
#include <vector>

namespace m52600 {
namespace ui {
namespace diag {

// Reply codes at byte 6.
enum JigReplyCode : uint8_t {
  JigReply_Answer = 0x07,
  JigReply_ItemResult = 0x6C,
  JigReply_Step = 0x6D,
  JigReply_Item = 0x6E,
  JigReply_TestNumber = 0x6F,
};

// Request handlers (MIDI input thread).
void setJigValue(int item, int value);
void startInternalTest();
void setAmplifierOn(bool on);
void sendUniqueIdByte(int code, int value);
bool isUniqueIdSent();
void setJigParameters(int a, int b);
void setDefaultJigParameters();
int keyTestVelocityMin();
int keyTestVelocityMax();
void markJigReply();
bool isJigReplyReceived();
void sendKernelVersion();

// The value the jig set for the internal test: true and the pair when one waits; taking it
// clears it. Item and value are published as one word, so a reader never pairs halves.
bool hasPendingJigValue();
bool takePendingJigValue(int* item, int* value);

// Reports to the jig (pages on the UI thread).
void sendTestNumber(int test);
void sendStepNumber(int step);
// Reporting step n: the current test, then the step.
void reportStep(int step);
void sendItemFrame(int item);
void sendItemResult(int item, int kind, int result);

// Where replies go: the MIDI hub's source 11 unless a test installs a sink (null: the hub).
using JigReplySink = void (*)(const uint8_t* bytes, int length);
void setJigReplySink(JigReplySink sink);
// Everything back to its start (velocity window, chunk flags, pending value, last item).
void resetJigState();

}  // namespace diag
}  // namespace ui
}  // namespace m52600
