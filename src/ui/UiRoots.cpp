/*
 * Takes messages off the queue on the UI thread and turns each into a call on the front
 * controller. Both roots try dispatchCommon first and then handle the kinds of their own. The
 * normal root also applies requests left by other threads before each pop, and drops input between
 * a Suspend and a Resume message. A constructor starts its controller before it opens the queue,
 * so no message meets a controller that has not started.
 */
#include "ui/UiRoots.h"

#include <cstdint>

#include "ui/MusicStylePage.h"
#include "ui/core/PostMessage.h"
#include "ui/StyleTransport.h"
#include "ui/SystemCalls.h"

namespace m52600 {
namespace ui {
namespace {
using ui_core::QueueEntry;

// Narrowing to 32 bits first restores negative numbers: 0xFFFFFFFF becomes -1 even where the word
// is 64 bits wide.
int asInt(uintptr_t word) { return static_cast<int>(static_cast<int32_t>(word)); }

// The kinds both roots hand on alike; false for the others.
bool dispatchCommon(ProductController& controller, const QueueEntry& entry) {
  switch (entry.kind) {
    case ui_core::Message_Tick: controller.onTimer(); return true;
    case ui_core::Message_Switch: controller.onSwitch(asInt(entry.param), asInt(entry.value)); return true;
    case ui_core::Message_Analog: controller.onAnalog(asInt(entry.param), asInt(entry.value)); return true;
    case ui_core::Message_KeyboardNote:
      // The value packs status, note and velocity from the low byte up: 0x643C90 gives note 60,
      // on, velocity 100. The low four bits of the status are masked out.
      controller.onKeyboardNote(int(entry.value >> 8 & 0xFF), (entry.value & 0xF0) == 0x90, int(entry.value >> 16 & 0xFF));
      return true;
    case ui_core::Message_Dial: controller.onDial(asInt(entry.param), asInt(entry.value)); return true;
    case ui_core::Message_DcJack: controller.onDcJack(asInt(entry.param)); return true;
    case ui_core::Message_Battery: controller.onBattery(asInt(entry.param)); return true;
    case ui_core::Message_PageChange: {
      // The controller gets the address of this local, which is valid only during the call.
      int pageId = asInt(entry.param);
      controller.onPageChange(&pageId);
      return true;
    }
    default: return false;
  }
}
}  // namespace

Interface::~Interface() { closeQueue(m_queue); }

void Interface::markReady() {
  // The release store pairs with the acquire in isReady, so a thread that sees true also sees what
  // start-up wrote.
  m_ready.store(true, std::memory_order_release);
  openQueue(m_queue);
}

NormalOperationUi::NormalOperationUi(bool startWithVersionPage) {
  m_controller.startUp(startWithVersionPage);
  markReady();
}

void NormalOperationUi::process() {
  if (!isReady()) return;
  QueueEntry entry;
  for (;;) {
    // Requests from other threads go first: a transport request (tap start) in the same
    // transitions as the pages' own, and a music style selected by MIDI.
    applyRequestedSongTransport();
    applyRequestedMusicStyle();
    // The requests above are taken before the pop, so they are applied even when the queue is
    // empty.
    if (!getQueue().tryPop(entry)) break;
    // Tested before the suspension check below, which would otherwise discard the message that
    // ends the suspension.
    if (entry.kind == ui_core::Message_Resume) {
      m_inputSuspended = false;
      continue;
    }
    // A style change is no input: its display follows even while input is suspended.
    const bool styleChange = entry.kind == ui_core::Message_StyleChanged;
    // Messages that arrive while suspended are discarded, not kept for later. The comparison
    // relies on the enum's order: apart from Message_StyleChanged, a kind placed after
    // Message_UsbMedia never reaches dispatch.
    if (!styleChange && (m_inputSuspended || entry.kind > ui_core::Message_UsbMedia)) continue;
    if (entry.kind == ui_core::Message_Suspend) {
      m_inputSuspended = true;
      continue;
    }
    dispatch(entry);
  }
}

void NormalOperationUi::dispatch(const QueueEntry& entry) {
  if (dispatchCommon(m_controller, entry)) return;
  switch (entry.kind) {
    case ui_core::Message_Chord: {
      if (!entry.param) return;
      // The chord the recogniser holds now, not when it was posted; none once the kernel
      // has stopped.
      uint32_t word = 0;
      if (!ui_core::readPostedChord(entry.param, word)) return;
      const application::chord::ChordData chord = application::chord::makeChordData(word);
      // The ensemble engine gets the chord before the page does.
      systemCalls().ensembleChordChange(chord);
      m_controller.onChord(chord);
      return;
    }
    case ui_core::Message_BarHead: m_controller.onBarHead(asInt(entry.param), asInt(entry.value)); return;
    case ui_core::Message_Beat: m_controller.onBeat(asInt(entry.param), asInt(entry.value)); return;
    case ui_core::Message_ArrangerStatus: m_controller.onArrangerStatus(asInt(entry.param), asInt(entry.value)); return;
    case ui_core::Message_StyleActivated: m_controller.onStyleActivated(); return;
    case ui_core::Message_ZoneActivity: m_controller.onZoneActivity(asInt(entry.param)); return;
    case ui_core::Message_PlaybackEnded: m_controller.onPlaybackEnded(); return;
    case ui_core::Message_DigitValue: m_controller.onDigitValue(asInt(entry.param)); return;
    case ui_core::Message_UsbMedia: m_controller.onUsbMediaState(asInt(entry.param)); return;
    case ui_core::Message_StyleChanged: showStyleChange(asInt(entry.param), asInt(entry.value)); return;
    default: return;
  }
}

DiagnosisUi::DiagnosisUi() {
  m_controller.startUp();
  markReady();
}

void DiagnosisUi::process() {
  if (!isReady()) return;
  QueueEntry entry;
  // There is no suspension here; kinds that neither dispatchCommon nor the two jig tests know are
  // dropped.
  while (getQueue().tryPop(entry)) {
    if (dispatchCommon(m_controller, entry)) continue;
    if (entry.kind == ui_core::Message_JigStep) m_controller.onJigStep(asInt(entry.param));
    else if (entry.kind == ui_core::Message_JigValue) m_controller.onJigValue(asInt(entry.param), asInt(entry.value));
  }
}

}  // namespace ui
}  // namespace m52600
