/*
 * Adapts the script host's free functions to the app::ScriptHost interface, through one object
 * created on first use.
 */
#include "apiCommands/ScriptHostService.h"

#include "apiCommands/ScriptHost.h"
#include "app/BoardRoot.h"
#include "app/Services.h"

namespace apiCommands {
namespace {
class ScriptHostService final : public app::ScriptHost {
 public:
  void luaThreadMain() override {
    // The path must be set before the thread's body runs, which reads it when it starts the
    // script.
    setShellScriptPath(app::boardPath("/home/root/tmp/src/script/shell.lua"));
    // The namespace is needed: the bare name would find this method and recurse.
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
