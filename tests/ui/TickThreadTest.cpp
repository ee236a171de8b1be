#include <gtest/gtest.h>
#include <unistd.h>

#include "ui/UiTestKit.h"

// The tick thread lives for the rest of the process, so this test has one of its own.
TEST(TickThreadTest, TicksArriveEvery50Ms) {
  m52600::ui::blockTickSignal();  // before any thread starts, as main does
  std::vector<std::string> log;
  m52600::ui::setUiCallLog(&log);
  m52600::ui::createUi(false, false);
  log.clear();
  int ticks = 0;
  for (int i = 0; i < 400 && ticks < 3; ++i) {
    usleep(2200);
    m52600::ui::processMessages();
    for (const std::string& call : log) ticks += call == "page 0: onTimer";
    log.clear();
  }
  EXPECT_EQ(3, ticks);  // within 0.9 s, three ticks of 50 ms
  m52600::ui::destroyInterfaceForTests();
  m52600::ui::setUiCallLog(nullptr);
}
