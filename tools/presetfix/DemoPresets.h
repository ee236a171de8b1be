// The preset set of the demo board and of the tests: style performances of the fixture
// styles (tools/stylefix: resource 0 Fixture Pop, resource 1 Fixture Waltz), keyboard sets
// and music styles, with sounds, volumes and sends of plausible values.
#pragma once

#include "presetfix/PresetFiles.h"

namespace presetfix {

// Performance of resource (row, column) at the tempo, its four PXS numbered 0-3.
SStylePerformance MakePerformance(uint8_t row, uint8_t column, uint8_t tempo);
SPxs MakePxs(uint8_t number, uint8_t upperProgram);

// n records over the resources 0..resources-1 in turn, tempos 80 to 159; one PXS name each.
CStylePerformanceFile MakeStylePerformanceFile(int n, int resources, int firstNumber = 0);
CKeyboardSetFile MakeKeyboardSetFile(int n);
CMusicStyleFile MakeMusicStyleFile(int n, int resources);

// The demo board's style performance files: Fixture Pop at 100 BPM and Fixture Waltz at 84
// (resources 0 and 1, "Style PXS 001" and "002"), and the extra file's Pop at 140 ("Pop Fast
// PXS"), numbered after them.
CStylePerformanceFile MakeDemoStylePerformanceFile();
CStylePerformanceFile MakeDemoExtraStyleFile();

}  // namespace presetfix
