#include "ui/PageManager.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <initializer_list>

#include "ui/SystemCalls.h"

namespace m52600 {
namespace ui {
namespace {
std::atomic<int> g_current{PageId_None};
std::atomic<int> g_previous{PageId_None};
std::atomic<int> g_mode{PageId_None};
std::atomic<int> g_previousMode{PageId_None};
}  // namespace

ProductController* changePage(int id, ProductController* page) {
  if (id == g_current.load(std::memory_order_relaxed)) return page;
  delete page;  // the old page clears its display state before the new one draws
  g_previous.store(g_current.load(std::memory_order_relaxed), std::memory_order_relaxed);
  g_current.store(id, std::memory_order_relaxed);
  if (id >= MainMode_Style && id <= MainMode_DemoSong && g_mode.load(std::memory_order_relaxed) != id) {
    g_previousMode.store(g_mode.load(std::memory_order_relaxed), std::memory_order_relaxed);
    g_mode.store(id, std::memory_order_relaxed);
  }
  try {
    return systemCalls().buildPage(id);
  } catch (const std::exception& e) {
    std::printf("[UI] page %d could not be built: %s\n", id, e.what());
  } catch (...) {
    std::printf("[UI] page %d could not be built\n", id);
  }
  // No page: a later request for the same id must build it again.
  g_current.store(PageId_None, std::memory_order_relaxed);
  return nullptr;
}

int currentPage() { return g_current.load(std::memory_order_relaxed); }
int previousPage() { return g_previous.load(std::memory_order_relaxed); }
int currentMode() { return g_mode.load(std::memory_order_relaxed); }
int previousMode() { return g_previousMode.load(std::memory_order_relaxed); }
bool isSettingPage() { return currentPage() == PageId_Setting; }
bool isMediaPage() { return currentPage() == PageId_Media; }
bool isPerformancePage() {
  const int id = currentPage();
  return id == PageId_Style || id == PageId_Song || id == PageId_MusicStyle;
}

void invalidatePageForMode(int mode) {
  if (mode != currentMode()) g_current.store(PageId_None, std::memory_order_relaxed);
}

void resetPageManager() {
  for (std::atomic<int>* p : {&g_current, &g_previous, &g_mode, &g_previousMode})
    p->store(PageId_None, std::memory_order_relaxed);
}

}  // namespace ui
}  // namespace m52600
