/*
 * Applies the path rule to a script's path, with the data folder as the base and the data and
 * stick folders as the permitted places; host is written only on success.
 */
#include "apiCommands/ScriptPaths.h"

#include "Utility/PathRule.h"
#include "app/BoardRoot.h"

namespace apiCommands {

bool resolveScriptReadPath(const char* path, const char* area, std::string& host) {
  const PathScope scope{app::boardRoot(), kBoardDataFolder, {kBoardDataFolder, kBoardStickFolder}, area};
  ResolvedPath resolved;
  if (!resolveInScope(path, scope, resolved)) return false;
  host = resolved.host;
  return true;
}

}  // namespace apiCommands
