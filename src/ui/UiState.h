#pragma once
// The user interface's process-wide state: one record per part of the front that keeps state
// beyond its pages (the transports, the song selection, the page history, the music style,
// what pages keep across rebuilds, the system pages' steps, the root), owned by one object for
// the whole process. The parts' free functions stay the way in; they reach their record here.
//
// Threads. The UI thread owns every record and is the only writer but where a member says
// otherwise. A member other threads read (the auto power-off tick, tap tempo, the set list,
// the front controller's callers) is a relaxed atomic that holds one value of its own, so no
// update spans two threads. The two requests are the hand-overs: any thread stores the style
// transport's request or a music style chosen by MIDI (release), the UI thread takes it
// (exchange) before the next messages it handles. Any other thread hands work to the front by
// posting to the UI queue.
//
// Lifetime. Other threads may read before the UI thread builds its root, and no thread is
// joined at exit; so the one object has static storage, is initialised before any code runs
// (constant initialisation) and needs no destruction.
#include <atomic>
#include <cstdint>

#include "ui/PartHelpers.h"
#include "ui/SongList.h"
#include "ui/SongPage.h"
#include "ui/SongTransport.h"
#include "ui/StyleTransport.h"
#include "ui/core/PageId.h"

namespace m52600 {
namespace ui {

class Interface;

struct SUiState {
  static constexpr int kNoElement = -1;
  static constexpr int kIntro1 = 4, kEnding1 = 8;
  static constexpr int kSongParts = 4;  // Drum, Percussion, Bass, Other parts

  // The style pages' transport, SYNCHRO and the arranger's elements as the lamps show them.
  struct SStyleTransport {
    std::atomic<int> m_nTransport{SongTransport_Stopped};
    std::atomic<int> m_nSynchro{Synchro_Off};
    std::atomic<int> m_nMeasure{-1};
    std::atomic<int> m_nRequested{-1};  // any thread's request, the UI thread applies it
    std::atomic<int> m_nPlaying{0};
    std::atomic<bool> m_bPlayingNotVariation{false};
    std::atomic<int> m_nPending{kNoElement};
    std::atomic<int> m_nLastVariation{0};
    std::atomic<int> m_nIntroToggle{kIntro1};
    std::atomic<int> m_nEndingToggle{kEnding1};
    int m_nLastBeat = -1;
  };
  // The song pages' transport: the play state is read off the UI thread (tap tempo, the
  // auto power-off tick); the loop flags and the rest are the UI thread's.
  struct SSongTransport {
    std::atomic<int> m_nState{SongPlay_Stopped};
    bool m_bModified = false;
    bool m_bLoop = false;
    int m_nAb = 0;  // off, point A, looping
    int m_nMeasure = -1;
    int m_nLastBeat = 0;
    bool m_bTimeLoop = false;
    int m_nAudioAb = 0;
  };
  // The song selection (the index and the name's copy are the song list's). The part-channel
  // mode and the load flag are any thread's (relaxed atomics); the rest is the UI thread's.
  struct SSongPage {
    SongCategory m_eCategory = SongCategory_Demo;
    int m_nKind = SongKind_Failed;
    int m_nUsbType = -1;
    std::atomic<int> m_nPartChannelMode{PartChannel_NotSet};
    std::atomic<bool> m_bNeedsLoad{true};
    int m_anPartLevel[PanelPart_Count] = {127, 127, 127, 127, 127, 127, 127, 127};
    bool m_abPartMute[kSongParts] = {};
  };
  // The page history: read by any thread (relaxed), written by the UI thread.
  struct SPages {
    std::atomic<int> m_nCurrent{PageId_None};
    std::atomic<int> m_nPrevious{PageId_None};
    std::atomic<int> m_nMode{PageId_None};
    std::atomic<int> m_nPreviousMode{PageId_None};
  };
  // The music style selected, and one chosen by MIDI for the UI thread (-1 none).
  struct SMusicStyle {
    std::atomic<int> m_nIndex{0};
    std::atomic<int> m_nRequested{-1};
  };
  // What pages keep across their rebuilds: the selected part (-1 none), whether SHIFT was
  // used with another switch on the setting pages and on the media page, the song delete
  // page's ticks since the song went, and whether the style page was never built yet.
  struct SPageMemory {
    std::atomic<int> m_nSelectedPart{-1};
    std::atomic<uint8_t> m_bySettingShiftUsed{0};
    bool m_bMediaShiftUsed = false;
    std::atomic<int> m_nSongDeleteTicks{0};
    bool m_bStyleFirstConstruction = true;
  };
  // The system pages' steps: the pedal calibration and the factory reset.
  struct SSystemPages {
    std::atomic<int> m_nPedalStep{0};
    std::atomic<int> m_nFactoryResetState{0};
    std::atomic<int> m_nFactoryResetFailures{0};
    std::atomic<int> m_nFactoryResetChoice{0};
  };
  // The root for the boot mode: published (release) once built; ready once the UI thread
  // drains its queue. Start-up's flag for the version page is set before the UI thread starts;
  // the diagnosis's start delay is set by tests before it starts.
  struct SRuntime {
    std::atomic<Interface*> m_pRoot{nullptr};
    std::atomic<bool> m_bReady{false};
    std::atomic<bool> m_bStartWithVersionPage{false};
    std::atomic<int> m_nDiagnosisStartDelayMs{500};  // before the diagnosis's first page
  };

  SStyleTransport m_oStyleTransport;
  SSongTransport m_oSongTransport;
  SSongPage m_oSongPage;
  SPages m_oPages;
  SMusicStyle m_oMusicStyle;
  SPageMemory m_oPageMemory;
  SSystemPages m_oSystemPages;
  SRuntime m_oRuntime;
};

// The program's one user interface state.
SUiState& uiState();

}  // namespace ui
}  // namespace m52600
