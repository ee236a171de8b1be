#pragma once
// The tests' page for every id: it does nothing but note each call it receives in the UI call
// log, when one is attached. buildLoggingPage is the page factory of every test executable
// until a test installs another.
#include <string>
#include <vector>

#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

// Attaches the log the placeholder pages append to ("page 0: onSwitch(3,1)"); null detaches.
// UI thread only.
void setUiCallLog(std::vector<std::string>* log);
void logUiCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

class LoggingPage : public ProductController {
 public:
  explicit LoggingPage(int id);
  ~LoggingPage() override;
  int id() const { return m_id; }

  M52600_UI_MESSAGE_OVERRIDES;

 private:
  int m_id;
};

// A logging page for every id that names a page, else null.
ProductController* buildLoggingPage(int id);

}  // namespace ui
}  // namespace m52600
