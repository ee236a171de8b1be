#pragma once
// A UI root that records what it is given; install it with m52600::ui::setCurrentRoot.
#include <vector>

#include "ui/InterfaceRoot.h"

namespace test {
namespace ui {

class RecordingUiRoot : public ui_core::InterfaceRoot {
 public:
  bool isReady() const override { return m_bReady; }
  void enqueue(const ui_core::QueueEntry& entry) override { m_vEntries.push_back(entry); }

  bool m_bReady = true;
  std::vector<ui_core::QueueEntry> m_vEntries;
};

}  // namespace ui
}  // namespace test
