#pragma once
// An interface the composition root installs whole (FrontCalls, SystemCalls, ScriptCalls, ...),
// changed by a test in one part and installed again whole, in one call, as the root does:
//   test::editCalls(&ui::frontCalls, &ui::installFrontCalls, [](ui::FrontCalls& c) { c.power = recorder; });
namespace test {

template <class Calls, class Edit>
void editCalls(const Calls& (*get)(), void (*install)(const Calls&), Edit edit) {
  Calls calls = get();
  edit(calls);
  install(calls);
}

}  // namespace test
