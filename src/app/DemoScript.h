#pragma once
// The stand-in of the script host until it exists: its thread reports the script host ready,
// plays a short demo through the real paths (a style request to the engine pump; the start
// and stop commands and a chord a bar on channel 1 through the engine's input port, as the
// MIDI hub sends them), then clears its run flag and asks the engine pump to stop.
#include "app/Services.h"

namespace app {

class DemoScript final : public ScriptHost {
 public:
  void luaThreadMain() override;
  bool isScriptRunning() override;

 private:
  void play();
};

DemoScript& demoScript();

}  // namespace app
