#pragma once
// The default page factory's page, for every id until main installs the program's factory (and
// in the tests that keep it): it does nothing but note each call it receives in the UI call
// log, when one is attached.
#include <string>
#include <vector>

#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

// Attaches the log the placeholder pages append to ("page 0: onSwitch(3,1)"); null detaches.
// UI thread only.
void setUiCallLog(std::vector<std::string>* log);
void logUiCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

class PlaceholderPage : public ProductController {
 public:
  explicit PlaceholderPage(int id);
  ~PlaceholderPage() override;
  int id() const { return m_id; }

  M52600_UI_MESSAGE_OVERRIDES;

 private:
  int m_id;
};

}  // namespace ui
}  // namespace m52600
