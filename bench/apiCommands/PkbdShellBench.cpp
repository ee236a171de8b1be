// One pkbdShell call from a Lua loop: the wrapper's checks and conversions, the call through
// the installed API table and the result, per call (the loop's own cost subtracted is small:
// an empty loop is measured beside it).
#include <benchmark/benchmark.h>

#include <string>

#include "apiCommands/ScriptHost.h"

namespace {
void runLoop(benchmark::State& state, const char* body) {
  lua_State* L = apiCommands::createLuaState();
  const std::string chunk = std::string("local p = pkbdShell\nlocal n = ...\nfor i = 1, n do ") + body + " end";
  luaL_loadbuffer(L, chunk.c_str(), chunk.size(), "=bench");
  constexpr int kCalls = 1000;
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, kCalls);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["ns_per_call"] =
      benchmark::Counter(double(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  lua_close(L);
}

void BM_EmptyLoop(benchmark::State& state) { runLoop(state, ""); }
BENCHMARK(BM_EmptyLoop);
void BM_TempoChange(benchmark::State& state) { runLoop(state, "p.tempoChange(120)"); }
BENCHMARK(BM_TempoChange);
void BM_GetSplitPoint(benchmark::State& state) { runLoop(state, "p.getSplitPoint()"); }
BENCHMARK(BM_GetSplitPoint);
void BM_TypeValueOverload(benchmark::State& state) { runLoop(state, "p.typeValue(7)"); }
BENCHMARK(BM_TypeValueOverload);
void BM_NameDispText(benchmark::State& state) { runLoop(state, "p.nameDisp('Piano 1', 1, 1, 0)"); }
BENCHMARK(BM_NameDispText);
}  // namespace
