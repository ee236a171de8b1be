#pragma once
// Where the engine's diagnostic texts end up: standard output unless the host installs a sink
// of its own (tests install one that collects them).

class IDiagnosticSink {
 public:
  virtual ~IDiagnosticSink() = default;
  // One whole text, newline included when the engine wrote one. Calls are serialised, but
  // they may come from any thread outside the kernel's tick.
  virtual void Write(const char* pszText) = 0;
};
