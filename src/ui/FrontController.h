#pragma once
// The normal-operation front controller in its least form: it builds the first page and hands
// every message to the current page; a page-change message changes the page.
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

class FrontController : public ProductController {
 public:
  ~FrontController() override;
  // The first page: the version page when the panel asked for it, else the style page.
  void startUp(bool startWithVersionPage);
  ProductController* page() const { return m_page; }

  M52600_UI_MESSAGE_OVERRIDES;

 protected:
  ProductController* m_page = nullptr;
};

// The diagnosis front controller in its least form: the first diagnosis page, then the same
// forwarding.
class FrontControllerForDiagnosis : public FrontController {
 public:
  void startUp();
};

}  // namespace ui
}  // namespace m52600
