#pragma once
// The quick popups: short displays on the two name lines while a switch is held (a level, the
// metronome beat, the speaker EQ, the speaker switch, a part's octave), and the speaker-off
// flag and EQ preview behind two of them. The UI thread owns them and is the only writer;
// isSpeakerOff may be read on any thread (the phones watch reads it). The one QuickPopups
// object holds the state; the free functions below reach it.
#include <atomic>
#include <cstdint>

namespace m52600 {
namespace ui {

enum QuickPopupKind : int {
  QuickPopup_None = 0,
  QuickPopup_Level = 1,
  QuickPopup_MetronomeBeat = 2,
  QuickPopup_SpeakerEq = 3,
  QuickPopup_Speaker = 4,
  QuickPopup_PartOctave = 5,
};
constexpr int kSpeakerEqCommitTicks = 40;

// The open popup, its tick count, the speaker-off flag and the EQ preview: atomics, since the
// speaker-off flag is read off the UI thread (and the others are read with it).
class QuickPopups {
 public:
  constexpr QuickPopups() = default;

  int kind() const { return m_nKind.load(std::memory_order_relaxed); }
  void setKind(int kind) { m_nKind.store(kind, std::memory_order_relaxed); }
  void clearTicks() { m_nTicks.store(0, std::memory_order_relaxed); }
  // The tick count after one more tick.
  int countTick() { return m_nTicks.fetch_add(1, std::memory_order_relaxed) + 1; }
  bool isSpeakerOff() const { return m_bySpeakerOff.load(std::memory_order_relaxed) != 0; }
  void setSpeakerOff(bool off) { m_bySpeakerOff.store(off ? 1 : 0, std::memory_order_relaxed); }
  int eqPreview() const { return m_nEqPreview.load(std::memory_order_relaxed); }
  void setEqPreview(int n) { m_nEqPreview.store(n, std::memory_order_relaxed); }

  void reset();

 private:
  std::atomic<int> m_nKind{QuickPopup_None};
  std::atomic<int> m_nTicks{0};
  std::atomic<uint8_t> m_bySpeakerOff{0};
  std::atomic<int> m_nEqPreview{0};
};

void openQuickPopup(int kind, int argument);
void closeQuickPopup();
bool isQuickPopupOpen();
int quickPopupKind();
void closeQuickPopupOnPress(int switchId);
bool closeQuickPopupOnRelease(int switchId);
void quickPopupTick();

bool isSpeakerOff();
void toggleSpeaker();
// With no EQ curves these do nothing.
void showSpeakerEqPopup();
void stepSpeakerEqPreview(int delta);
void commitSpeakerEqPreview();
int speakerEqPreview();
void applySpeakerEq(int n);

void resetQuickPopups();

}  // namespace ui
}  // namespace m52600
