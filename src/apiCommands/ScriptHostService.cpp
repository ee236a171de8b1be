#include "apiCommands/ScriptHostService.h"

#include "apiCommands/ScriptHost.h"
#include "app/BoardRoot.h"
#include "app/EnginePump.h"
#include "app/Services.h"
#include "app/AppReady.h"

namespace apiCommands {
namespace {
// Until the pump has started the kernel, or for good in the special boot modes (no kernel).
void waitForEngine() {
  while (!app::isEnginePumpRunning() && !app::isSpecialBootMode()) app::services().clock->sleepMs(2);
}

class ScriptHostService final : public app::ScriptHost {
 public:
  void luaThreadMain() override {
    setShellScriptPath(app::boardPath("/home/root/tmp/src/script/shell.lua"));
    installScriptHostHooks({&::setApplicationReady, &::requestEnginePumpStop, &waitForEngine});
    apiCommands::luaThreadMain();
  }
  bool isScriptRunning() override { return apiCommands::isScriptRunning(); }
};
}  // namespace

app::ScriptHost& scriptHostService() {
  static ScriptHostService s_service;
  return s_service;
}

}  // namespace apiCommands
