/*
 * Changes pages through a factory of logging pages and checks which page, mode and previous page
 * remain. Each test passes the page it holds to changePage() and keeps the result, because the old
 * page may be destroyed in the call; the fixture deletes the last one. The current page and the
 * factory are global, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/PageManager.h"
#include "support/app/LoggingPage.h"
#include "support/app/FrontStandIns.h"

using namespace m52600::ui;

namespace {
struct PageManagerTest : ::testing::Test {
  PageManagerTest() { setUiCallLog(&log); }
  ~PageManagerTest() override {
    // The page logs its own destruction, so it goes while the log is still attached. Null is fine
    // here.
    delete page;
    setUiCallLog(nullptr);
    test::installPageFactory(&m52600::ui::buildLoggingPage);
    resetPageManager();
  }
  std::vector<std::string> log;
  ProductController* page = nullptr;
};

bool g_throw = true;
ProductController* throwingFactory(int id) {
  if (g_throw) throw std::runtime_error("no memory for the page");
  return new LoggingPage(id);
}
}  // namespace

TEST_F(PageManagerTest, ModesFollowThePerformancePages) {
  EXPECT_EQ(37, currentPage());
  page = changePage(PageId_Style, page);
  ProductController* const style = page;
  page = changePage(PageId_Style, page);  // the same id keeps the same page
  EXPECT_EQ(style, page);
  EXPECT_EQ(1u, log.size());
  page = changePage(PageId_Song, page);
  EXPECT_EQ(0, previousPage());
  EXPECT_EQ(1, currentMode());
  EXPECT_EQ(0, previousMode());
  EXPECT_TRUE(isPerformancePage());
  // The setting page is no performance page: the previous page moves on to 1, but the modes stay
  // at 1 and 0.
  page = changePage(PageId_Setting, page);
  EXPECT_EQ(1, currentMode());
  EXPECT_EQ(0, previousMode());
  EXPECT_EQ(1, previousPage());
  EXPECT_TRUE(isSettingPage());
  EXPECT_FALSE(isPerformancePage());
}

TEST_F(PageManagerTest, InvalidateForAnotherModeRebuildsTheSamePage) {
  page = changePage(PageId_Song, page);
  invalidatePageForMode(1);  // the main mode: nothing
  EXPECT_EQ(1, currentPage());
  invalidatePageForMode(0);
  EXPECT_EQ(37, currentPage());
  // Drops the first build from the log, leaving just the rebuild. The old page must be gone before
  // the new one is built.
  log.clear();
  page = changePage(PageId_Song, page);
  EXPECT_EQ((std::vector<std::string>{"page 1: destroyed", "page 1: built"}), log);
}

TEST_F(PageManagerTest, AnIdWithoutAPageLeavesNone) {
  page = changePage(PageId_Style, page);
  page = changePage(7, page);
  EXPECT_EQ(nullptr, page);
  EXPECT_EQ(7, currentPage());
  EXPECT_EQ(0, previousPage());
  page = changePage(40, page);
  EXPECT_EQ(nullptr, page);
}

// A constructor that throws leaves no page and id 37, so the same id can be asked for again.
TEST_F(PageManagerTest, AThrowingConstructorLeavesNoPage) {
  page = changePage(PageId_Style, page);
  test::installPageFactory(&throwingFactory);
  testing::internal::CaptureStdout();
  page = changePage(PageId_Setting, page);
  EXPECT_EQ("[UI] page 4 could not be built: no memory for the page\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(nullptr, page);
  EXPECT_EQ(37, currentPage());
  EXPECT_EQ(0, previousPage());
  g_throw = false;
  page = changePage(PageId_Setting, page);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(4, currentPage());
}
