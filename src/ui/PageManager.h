#pragma once
// The page manager: builds the page of a page id (with SystemCalls.buildPage, which the
// composition root fills with the UI's builder, buildPerformancePage), destroying the one
// before it, and keeps the current and previous page ids and main modes. changePage runs on
// the UI thread; the accessors may be read from any thread.
#include "ui/core/PageId.h"
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

// The page now current (null for an id without a page, or when its constructor failed).
ProductController* changePage(int id, ProductController* page);

int currentPage();
int previousPage();
int currentMode();
int previousMode();
bool isSettingPage();
bool isMediaPage();
bool isPerformancePage();
// With a mode other than the main mode, the next changePage builds even the current id.
void invalidatePageForMode(int mode);

// All four ids back to 37 (tests that start the UI more than once).
void resetPageManager();

}  // namespace ui
}  // namespace m52600
