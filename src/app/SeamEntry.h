#pragma once
// The install rule of the function-pointer seams: an entry the caller leaves null keeps the
// stand-in's.
namespace app {

template <class Fn>
void takeSeamEntry(Fn& rpfn, Fn pfnStandIn, Fn pfnGiven) {
  rpfn = pfnGiven ? pfnGiven : pfnStandIn;
}

}  // namespace app
