#include "ui/diag/JigSysEx.h"

#include <atomic>
#include <string>

#include "app/hub/MidiHub.h"
#include "app/midi/SysExRouter.h"
#include "services/Gpio.h"
#include "services/Version.h"
#include "ui/core/PostMessage.h"
#include "ui/diag/DiagSequence.h"

namespace m52600 {
namespace ui {
namespace diag {
namespace {

constexpr int kDefaultVelocityMin = 45;
constexpr int kDefaultVelocityMax = 105;
constexpr uint32_t kPendingBit = 1u << 31;

std::atomic<int32_t> g_velocityMin{kDefaultVelocityMin};
std::atomic<int32_t> g_velocityMax{kDefaultVelocityMax};
std::atomic<uint32_t> g_pending{0};  // pending bit, item << 16, value & 0xFFFF
std::atomic<uint8_t> g_replyReceived{0};
std::atomic<uint8_t> g_chunkSent[8] = {};
std::atomic<int32_t> g_lastItem{-1};
std::atomic<JigReplySink> g_sink{nullptr};

void send(const uint8_t* bytes, int length) {
  if (JigReplySink sink = g_sink.load(std::memory_order_acquire))
    sink(bytes, length);
  else
    api::midi::routeGeneratedMidi(api::midi::Source_ProductSpecific, bytes, length);
}

// F0 ID 22 00 01 4C code data... F7.
void sendReply(uint8_t code, std::initializer_list<uint8_t> data) {
  uint8_t frame[16];
  int n = 0;
  for (uint8_t b : {uint8_t(0xF0), app::midi::jigManufacturerId(), uint8_t(0x22), uint8_t(0x00),
                    uint8_t(0x01), uint8_t(0x4C), code})
    frame[n++] = b;
  for (uint8_t b : data) frame[n++] = b & 0x7F;
  frame[n++] = 0xF7;
  send(frame, n);
}

}  // namespace

void setJigValue(int item, int value) {
  if (item < 1 || item > 13) return;
  g_pending.store(kPendingBit | uint32_t(item) << 16 | (uint32_t(value) & 0xFFFF), std::memory_order_release);
  ui_core::QueueEntry entry;
  entry.set(ui_core::Message_JigValue, uintptr_t(item), uintptr_t(value));
  postMessage(entry);
}

bool hasPendingJigValue() { return (g_pending.load(std::memory_order_acquire) & kPendingBit) != 0; }

bool takePendingJigValue(int* item, int* value) {
  const uint32_t word = g_pending.exchange(0, std::memory_order_acq_rel);
  if (!(word & kPendingBit)) return false;
  if (item) *item = int(word >> 16 & 0x7FFF);
  if (value) *value = int(word & 0xFFFF);
  return true;
}

void startInternalTest() {
  requestInternalTestPage();
  sendReply(JigReply_Answer, {0x00, 0x00, 0x00, 0x7F});
}

void setAmplifierOn(bool on) {
  api::gpio::digitalAmpMute(!on);
  sendReply(JigReply_Answer, {0x00, 0x01, 0x00, uint8_t(on ? 0x7F : 0x00)});
}

void sendUniqueIdByte(int code, int value) {
  const int k = code & 0x7F;
  if (value != 1 || k > 7) return;
  const uint8_t byte = uint8_t(api::uniqueId::getId() >> (8 * (7 - k)));
  sendReply(JigReply_Answer, {0x01, uint8_t(k), uint8_t(byte >> 7), uint8_t(byte & 0x7F)});
  g_chunkSent[k].store(1, std::memory_order_release);
}

bool isUniqueIdSent() {
  for (const auto& sent : g_chunkSent)
    if (!sent.load(std::memory_order_acquire)) return false;
  return true;
}

void setJigParameters(int a, int b) {
  g_velocityMin.store(a & 0x7F, std::memory_order_relaxed);
  g_velocityMax.store(b & 0x7F, std::memory_order_relaxed);
}
void setDefaultJigParameters() { setJigParameters(kDefaultVelocityMin, kDefaultVelocityMax); }
int keyTestVelocityMin() { return g_velocityMin.load(std::memory_order_relaxed); }
int keyTestVelocityMax() { return g_velocityMax.load(std::memory_order_relaxed); }

void markJigReply() { g_replyReceived.store(1, std::memory_order_release); }
bool isJigReplyReceived() { return g_replyReceived.load(std::memory_order_acquire) != 0; }

void sendKernelVersion() {
  const std::string text = api::version::mainSystem::kernelVersion().substr(0, 40);
  std::vector<uint8_t> frame = {0xF0, app::midi::jigManufacturerId(), 0x23, 0x00, 0x01, 0x4C, 0x08, 0x7F, 0x70};
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0x00);
  for (size_t i = 1; i < frame.size(); ++i) frame[i] &= 0x7F;
  frame.push_back(0xF7);
  send(frame.data(), int(frame.size()));
}

void sendTestNumber(int test) { sendReply(JigReply_TestNumber, {uint8_t(test)}); }
void sendStepNumber(int step) { sendReply(JigReply_Step, {uint8_t(step)}); }

void reportStep(int step) {
  sendTestNumber(currentTest());
  sendStepNumber(step);
}

void sendItemFrame(int item) {
  g_lastItem.store(item, std::memory_order_relaxed);
  sendReply(JigReply_Item, {uint8_t(item)});
}

void sendItemResult(int item, int kind, int result) {
  if (kind == 0) return;
  if (item != g_lastItem.load(std::memory_order_relaxed)) sendItemFrame(item);
  sendReply(JigReply_ItemResult, {uint8_t(kind), uint8_t(result)});
}

void setJigReplySink(JigReplySink sink) { g_sink.store(sink, std::memory_order_release); }

void resetJigState() {
  setDefaultJigParameters();
  g_pending.store(0);
  g_replyReceived.store(0);
  for (auto& sent : g_chunkSent) sent.store(0);
  g_lastItem.store(-1);
}

}  // namespace diag
}  // namespace ui
}  // namespace m52600
