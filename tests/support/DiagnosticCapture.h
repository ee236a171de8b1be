#pragma once
// Collects the engine's diagnostic texts in place of standard output, in the way gtest's
// CaptureStdout / GetCapturedStdout pair works.
#include <string>

namespace test {

// Starts collecting; the texts no longer reach standard output.
void CaptureDiagnostics();
// Writes out what the kernel queued, stops collecting and returns every text since
// CaptureDiagnostics, in order.
std::string CapturedDiagnostics();

}  // namespace test
