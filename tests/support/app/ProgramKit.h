#pragma once
// The program's composition for the tests of the application. Every such executable starts as
// the program does once main has composed it, but with stand-ins of the pages' entries
// (installTestSeams). A test that installs fakes of its own puts the program's back after it.
#include "app/Services.h"

namespace test {

// Installs the given services over the program's: a field left null is the program's own.
void installServicesOverProgram(const app::Services& rkGiven);

}  // namespace test
