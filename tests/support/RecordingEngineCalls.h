#pragma once
// Records the application calls the engine makes (installed while it lives).
#include <string>
#include <vector>

namespace test {

class RecordingEngineCalls {
 public:
  RecordingEngineCalls();
  ~RecordingEngineCalls();
  // "name(first,second)" per call, in order.
  static std::vector<std::string>& Calls();
};

}  // namespace test
