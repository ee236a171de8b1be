#pragma once
// The factory jig's side of the diagnosis: the handlers behind its SysEx requests (the
// parsing is the MIDI hub's) and the replies the pages and the handlers send it, each
// F0 ID 22 00 01 4C code data F7 through the MIDI hub as source 11. The jig state crosses
// threads (MIDI input thread and UI thread) and is atomic throughout; the diagnosis
// (Diagnosis.h) holds the one JigSysEx and the free functions below reach it.
#include <atomic>
#include <cstdint>
#include <vector>

namespace m52600 {
namespace ui {
namespace diag {

// Where replies go: the MIDI hub's source 11 unless a test installs a sink (null: the hub).
using JigReplySink = void (*)(const uint8_t* bytes, int length);

// The jig's state: the key test's velocity window, the pending value, the reply and
// unique-id flags, the last item announced and the reply sink.
class JigSysEx {
 public:
  static constexpr int kDefaultVelocityMin = 45;
  static constexpr int kDefaultVelocityMax = 105;

  constexpr JigSysEx() = default;

  void setPendingValue(int item, int value);
  bool hasPendingValue() const;
  bool takePendingValue(int* item, int* value);

  void markUniqueIdByteSent(int k) { m_abyChunkSent[k].store(1, std::memory_order_release); }
  bool isUniqueIdSent() const;

  void setVelocityWindow(int low, int high);
  int velocityMin() const { return m_nVelocityMin.load(std::memory_order_relaxed); }
  int velocityMax() const { return m_nVelocityMax.load(std::memory_order_relaxed); }

  void markReply() { m_byReplyReceived.store(1, std::memory_order_release); }
  bool isReplyReceived() const { return m_byReplyReceived.load(std::memory_order_acquire) != 0; }

  void setLastItem(int item) { m_nLastItem.store(item, std::memory_order_relaxed); }
  int lastItem() const { return m_nLastItem.load(std::memory_order_relaxed); }

  void setSink(JigReplySink sink) { m_pfnSink.store(sink, std::memory_order_release); }
  // The bytes to the sink, or to the MIDI hub as source 11 when none is installed.
  void send(const uint8_t* bytes, int length) const;

  void reset();

 private:
  static constexpr uint32_t kPendingBit = 1u << 31;

  std::atomic<int32_t> m_nVelocityMin{kDefaultVelocityMin};
  std::atomic<int32_t> m_nVelocityMax{kDefaultVelocityMax};
  std::atomic<uint32_t> m_dwPending{0};  // pending bit, item << 16, value & 0xFFFF
  std::atomic<uint8_t> m_byReplyReceived{0};
  std::atomic<uint8_t> m_abyChunkSent[8] = {};
  std::atomic<int32_t> m_nLastItem{-1};
  std::atomic<JigReplySink> m_pfnSink{nullptr};
};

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

// Where replies go (null: the MIDI hub).
void setJigReplySink(JigReplySink sink);
// Everything back to its start (velocity window, chunk flags, pending value, last item).
void resetJigState();

}  // namespace diag
}  // namespace ui
}  // namespace m52600
