// The program's start-up (installProgramSeams, which main runs first) replaces every default
// entry of the page-function, style-page, set-list, USB media and performance tables that is
// not the real function already.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>

#include "support/app/LoggingPage.h"
#include "app/ProgramSeams.h"
#include "app/state/PerformanceCalls.h"
#include "app/style/StyleCalls.h"
#include "ui/FrontCalls.h"
#include "ui/PageManager.h"
#include "support/app/FrontStandIns.h"
#include "support/app/SeamStandIns.h"

namespace {

using Entry = void (*)();
using Entries = std::set<size_t>;

// The entries (numbered in declaration order) that the installs left as they were.
template <class Seam>
Entries Unchanged(const Seam& rkBefore, const Seam& rkAfter) {
  static_assert(sizeof(Seam) % sizeof(Entry) == 0, "a seam holds function pointers only");
  Entries t;
  for (size_t at = 0; at < sizeof(Seam); at += sizeof(Entry))
    if (std::memcmp(reinterpret_cast<const char*>(&rkBefore) + at, reinterpret_cast<const char*>(&rkAfter) + at,
                    sizeof(Entry)) == 0)
      t.insert(at / sizeof(Entry));
  return t;
}
#define ENTRY(Seam, name) (offsetof(Seam, name) / sizeof(Entry))

TEST(ProgramSeams, StartUpReplacesEveryDefaultThatIsNotTheRealFunction) {
  namespace ui = m52600::ui;
  test::resetFrontCalls();
  test::installStyleStandIns();
  test::installPerformanceStandIns();
  const ui::PageFunctions tPages = ui::pageFunctions();
  const ui::SetListKeyCalls tKeys = ui::setListKeys();
  const ui::UsbMediaCalls tUsb = ui::usbMedia();
  const app::StylePageCalls tStyle = app::stylePageCalls();
  const app::SetListStageCalls tStages = app::setListStageCalls();
  const app::PerformanceUiCalls tUi = app::performanceUiCalls();

  app::installProgramSeams();

  // Defaults that are the real functions: the style transport's and the song list's own.
  using P = ui::PageFunctions;
  EXPECT_EQ(Unchanged(tPages, ui::pageFunctions()), (Entries{ENTRY(P, songTransportState), ENTRY(P, synchroState),
                                                             ENTRY(P, showStyleTransportMarks), ENTRY(P, forgetCurrentSong)}));
  EXPECT_EQ(Unchanged(tKeys, ui::setListKeys()), Entries{});
  // The tests' USB media answers the service's own state.
  EXPECT_EQ(Unchanged(tUsb, ui::usbMedia()), Entries{ENTRY(ui::UsbMediaCalls, getUsbMediaState)});
  EXPECT_EQ(Unchanged(tStyle, app::stylePageCalls()), Entries{});
  EXPECT_EQ(Unchanged(tStages, app::setListStageCalls()), Entries{});
  // The queue, the demo songs, the settings, the page manager, the style transport and the
  // quick popups are the defaults already; the song and style pages bring the rest.
  using U = app::PerformanceUiCalls;
  EXPECT_EQ(Unchanged(tUi, app::performanceUiCalls()),
            (Entries{ENTRY(U, postMessage), ENTRY(U, isDemoMode), ENTRY(U, userSetting), ENTRY(U, currentMode),
                     ENTRY(U, currentPage), ENTRY(U, isStyleRunning), ENTRY(U, requestSongTransport),
                     ENTRY(U, applySpeakerEq)}));
  test::installPageFactory(&m52600::ui::buildLoggingPage);
}

}  // namespace
