/*
 * Replaces the current page object and keeps the ids of the current and previous page and main
 * mode. changePage destroys the old page, records the new ids and then builds, so code run by a
 * page's constructor already reads its own id. The ids are relaxed atomics: each is read whole,
 * but a reader on another thread may see a new page beside an old mode.
 */
#include "ui/PageManager.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <initializer_list>

#include "ui/SystemCalls.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {
SUiState::SPages& pages() { return uiState().m_oPages; }
}  // namespace

ProductController* changePage(int id, ProductController* page) {
  // Asking for the current id keeps the page object as it is; invalidatePageForMode defeats this
  // by clearing the current id.
  if (id == pages().m_nCurrent.load(std::memory_order_relaxed)) return page;
  delete page;  // the old page clears its display state before the new one draws
  pages().m_nPrevious.store(pages().m_nCurrent.load(std::memory_order_relaxed), std::memory_order_relaxed);
  pages().m_nCurrent.store(id, std::memory_order_relaxed);
  // Only main-mode pages change the mode. Opening the setting page from a song changes the page id
  // but leaves the mode at song.
  if (id >= MainMode_Style && id <= MainMode_DemoSong && pages().m_nMode.load(std::memory_order_relaxed) != id) {
    pages().m_nPreviousMode.store(pages().m_nMode.load(std::memory_order_relaxed), std::memory_order_relaxed);
    pages().m_nMode.store(id, std::memory_order_relaxed);
  }
  try {
    return systemCalls().buildPage(id);
  } catch (const std::exception& e) {
    std::printf("[UI] page %d could not be built: %s\n", id, e.what());
  } catch (...) {
    std::printf("[UI] page %d could not be built\n", id);
  }
  // No page: a later request for the same id must build it again.
  pages().m_nCurrent.store(PageId_None, std::memory_order_relaxed);
  // The old page is already gone, so the caller must replace its pointer with this null.
  return nullptr;
}

int currentPage() { return pages().m_nCurrent.load(std::memory_order_relaxed); }
int previousPage() { return pages().m_nPrevious.load(std::memory_order_relaxed); }
int currentMode() { return pages().m_nMode.load(std::memory_order_relaxed); }
int previousMode() { return pages().m_nPreviousMode.load(std::memory_order_relaxed); }
bool isSettingPage() { return currentPage() == PageId_Setting; }
bool isMediaPage() { return currentPage() == PageId_Media; }
bool isPerformancePage() {
  const int id = currentPage();
  return id == PageId_Style || id == PageId_Song || id == PageId_MusicStyle;
}

void invalidatePageForMode(int mode) {
  if (mode != currentMode()) pages().m_nCurrent.store(PageId_None, std::memory_order_relaxed);
}

void resetPageManager() {
  for (std::atomic<int>* p : {&pages().m_nCurrent, &pages().m_nPrevious, &pages().m_nMode, &pages().m_nPreviousMode})
    p->store(PageId_None, std::memory_order_relaxed);
}

}  // namespace ui
}  // namespace m52600
