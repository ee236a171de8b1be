/*
 * Redirects the kernel's diagnostics into one static collector and later puts the previous sink
 * back, draining the queue before each switch so that every text reaches the sink it was meant
 * for.
 */
#include "support/DiagnosticCapture.h"

#include <gtest/gtest.h>

#include "Varix/Interfaces/TMI/DiagnosticSink.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"

namespace test {
namespace {
class CCollectingSink : public IDiagnosticSink {
 public:
  void Write(const char* pszText) override { m_sText += pszText; }
  std::string m_sText;
};

CCollectingSink g_oSink;
bool g_bCapturing = false;
IDiagnosticSink* g_poPrevious = nullptr;
}  // namespace

void CaptureDiagnostics() {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  roPort.DrainDiagnostics();  // earlier texts belong to whoever was listening before
  // A repeated start must not store g_oSink as its own predecessor; it merely clears the text.
  if (!g_bCapturing) g_poPrevious = roPort.SetDiagnosticSink(&g_oSink);
  g_bCapturing = true;
  g_oSink.m_sText.clear();
}

std::string CapturedDiagnostics() {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  roPort.DrainDiagnostics();
  EXPECT_TRUE(g_bCapturing) << "CapturedDiagnostics without CaptureDiagnostics";
  if (g_bCapturing) roPort.SetDiagnosticSink(g_poPrevious);
  g_bCapturing = false;
  std::string sText;
  // The swap also leaves the collector empty.
  sText.swap(g_oSink.m_sText);
  return sText;
}

}  // namespace test
