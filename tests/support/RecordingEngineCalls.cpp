/*
 * Hooks a plain function into the application as engine call observer while an instance lives. The
 * list is static: construction empties it, and it can still be read after destruction.
 */
#include "support/RecordingEngineCalls.h"

#include "app/EngineCallbacks.h"

namespace test {

namespace {
void Record(const app::EngineCall& call) {
  RecordingEngineCalls::Calls().push_back(std::string(call.name) + "(" + std::to_string(call.first) + "," +
                                          std::to_string(call.second) + ")");
}
}  // namespace

RecordingEngineCalls::RecordingEngineCalls() {
  Calls().clear();
  app::setEngineCallObserver(&Record);
}

RecordingEngineCalls::~RecordingEngineCalls() { app::setEngineCallObserver(nullptr); }

std::vector<std::string>& RecordingEngineCalls::Calls() {
  static std::vector<std::string> s_vCalls;
  return s_vCalls;
}

}  // namespace test
