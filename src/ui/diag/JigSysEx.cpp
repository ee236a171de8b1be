/*
 * Answers the jig's requests and keeps the state that the MIDI input thread and the UI thread
 * share. Handlers either change the atomics of the one JigSysEx or reply at once; a value meant
 * for a page is also posted to the UI queue. Frames of either kind leave through JigSysEx::send,
 * which chooses between an installed sink and the MIDI hub.
 */
#include "ui/diag/JigSysEx.h"

#include <atomic>
#include <string>

#include "app/hub/MidiHub.h"
#include "app/midi/SysExRouter.h"
#include "services/Gpio.h"
#include "services/Version.h"
#include "ui/core/PostMessage.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/Diagnosis.h"

namespace m52600 {
namespace ui {
namespace diag {
namespace {

JigSysEx& jig() { return diagnosis().jig(); }

// F0 ID 22 00 01 4C code data... F7.
void sendReply(uint8_t code, std::initializer_list<uint8_t> data) {
  // Seven header bytes and the closing F7 leave room for eight data bytes. The length is not
  // checked, so a new caller must stay within that; the present ones pass at most four.
  uint8_t frame[16];
  int n = 0;
  for (uint8_t b : {uint8_t(0xF0), app::midi::jigManufacturerId(), uint8_t(0x22), uint8_t(0x00),
                    uint8_t(0x01), uint8_t(0x4C), code})
    frame[n++] = b;
  // SysEx data bytes must stay below 0x80, hence the mask. Kind 2 with result 2 goes out as F0 ID
  // 22 00 01 4C 6C 02 02 F7.
  for (uint8_t b : data) frame[n++] = b & 0x7F;
  frame[n++] = 0xF7;
  jig().send(frame, n);
}

}  // namespace

void JigSysEx::setPendingValue(int item, int value) {
  // The pending bit tells a waiting value of 0 from no value at all. Item 3 with value 5 is stored
  // as 0x80030005; only the low 16 bits of the value survive.
  m_dwPending.store(kPendingBit | uint32_t(item) << 16 | (uint32_t(value) & 0xFFFF), std::memory_order_release);
}

bool JigSysEx::hasPendingValue() const { return (m_dwPending.load(std::memory_order_acquire) & kPendingBit) != 0; }

bool JigSysEx::takePendingValue(int* item, int* value) {
  // Reading and clearing are one exchange, so two takers can never both get the same value. Either
  // output pointer may be null, and a negative value comes back unsigned: -1 as 65535.
  const uint32_t word = m_dwPending.exchange(0, std::memory_order_acq_rel);
  if (!(word & kPendingBit)) return false;
  if (item) *item = int(word >> 16 & 0x7FFF);
  if (value) *value = int(word & 0xFFFF);
  return true;
}

bool JigSysEx::isUniqueIdSent() const {
  for (const auto& sent : m_abyChunkSent)
    if (!sent.load(std::memory_order_acquire)) return false;
  return true;
}

void JigSysEx::setVelocityWindow(int low, int high) {
  m_nVelocityMin.store(low, std::memory_order_relaxed);
  m_nVelocityMax.store(high, std::memory_order_relaxed);
}

void JigSysEx::send(const uint8_t* bytes, int length) const {
  // The sink is loaded once, so the pointer tested is the pointer called even if another thread
  // changes it meanwhile.
  if (JigReplySink sink = m_pfnSink.load(std::memory_order_acquire))
    sink(bytes, length);
  else
    api::midi::routeGeneratedMidi(api::midi::Source_ProductSpecific, bytes, length);
}

// An installed reply sink survives the reset. This is also where the reply flag returns to 0;
// taking or reading jig state does not clear it.
void JigSysEx::reset() {
  setVelocityWindow(kDefaultVelocityMin, kDefaultVelocityMax);
  m_dwPending.store(0);
  m_byReplyReceived.store(0);
  for (auto& sent : m_abyChunkSent) sent.store(0);
  m_nLastItem.store(-1);
}

void setJigValue(int item, int value) {
  if (item < 1 || item > 13) return;
  // Stored before the message is posted, so the UI thread finds the value when the message
  // arrives. A second value replaces one not yet taken.
  jig().setPendingValue(item, value);
  ui_core::QueueEntry entry;
  entry.set(ui_core::Message_JigValue, uintptr_t(item), uintptr_t(value));
  postMessage(entry);
}

bool hasPendingJigValue() { return jig().hasPendingValue(); }
bool takePendingJigValue(int* item, int* value) { return jig().takePendingValue(item, value); }

void startInternalTest() {
  requestInternalTestPage();
  sendReply(JigReply_Answer, {0x00, 0x00, 0x00, 0x7F});
}

void setAmplifierOn(bool on) {
  // The GPIO call takes the mute state, the opposite of on; the answer carries 7F for on and 00
  // for off.
  api::gpio::digitalAmpMute(!on);
  sendReply(JigReply_Answer, {0x00, 0x01, 0x00, uint8_t(on ? 0x7F : 0x00)});
}

void sendUniqueIdByte(int code, int value) {
  const int k = code & 0x7F;
  if (value != 1 || k > 7) return;
  // Byte 0 is the most significant: k = 0 shifts by 56 bits, k = 7 by none. As a data byte holds
  // seven bits, the top bit travels separately, so 0xA5 is sent as 01 25.
  const uint8_t byte = uint8_t(api::uniqueId::getId() >> (8 * (7 - k)));
  sendReply(JigReply_Answer, {0x01, uint8_t(k), uint8_t(byte >> 7), uint8_t(byte & 0x7F)});
  jig().markUniqueIdByteSent(k);
}

bool isUniqueIdSent() { return jig().isUniqueIdSent(); }

void setJigParameters(int a, int b) { jig().setVelocityWindow(a & 0x7F, b & 0x7F); }
void setDefaultJigParameters() {
  jig().setVelocityWindow(JigSysEx::kDefaultVelocityMin, JigSysEx::kDefaultVelocityMax);
}
int keyTestVelocityMin() { return jig().velocityMin(); }
int keyTestVelocityMax() { return jig().velocityMax(); }

void markJigReply() { jig().markReply(); }
bool isJigReplyReceived() { return jig().isReplyReceived(); }

void sendKernelVersion() {
  // The cut at 40 characters bounds the frame to 51 bytes, too long for sendReply's buffer, so it
  // is built here.
  const std::string text = api::version::mainSystem::kernelVersion().substr(0, 40);
  std::vector<uint8_t> frame = {0xF0, app::midi::jigManufacturerId(), 0x23, 0x00, 0x01, 0x4C, 0x08, 0x7F, 0x70};
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0x00);
  // Masking starts after F0 and runs before F7 is appended, because either framing byte would lose
  // its top bit.
  for (size_t i = 1; i < frame.size(); ++i) frame[i] &= 0x7F;
  frame.push_back(0xF7);
  jig().send(frame.data(), int(frame.size()));
}

void sendTestNumber(int test) { sendReply(JigReply_TestNumber, {uint8_t(test)}); }
void sendStepNumber(int step) { sendReply(JigReply_Step, {uint8_t(step)}); }

void reportStep(int step) {
  sendTestNumber(currentTest());
  sendStepNumber(step);
}

void sendItemFrame(int item) {
  jig().setLastItem(item);
  sendReply(JigReply_Item, {uint8_t(item)});
}

void sendItemResult(int item, int kind, int result) {
  // Kind 0 sends nothing at all, not even the item frame.
  if (kind == 0) return;
  if (item != jig().lastItem()) sendItemFrame(item);
  sendReply(JigReply_ItemResult, {uint8_t(kind), uint8_t(result)});
}

void setJigReplySink(JigReplySink sink) { jig().setSink(sink); }
void resetJigState() { jig().reset(); }

}  // namespace diag
}  // namespace ui
}  // namespace m52600
