#pragma once
// The program's own entries of the seam tables whose defaults the pages and services replace:
// the part helpers, the style, music-style and song pages, the set lists and USB media put
// their functions into the application core's and the front controller's tables. main calls
// it once, before any thread starts.
namespace app {

void installProgramSeams();
// The display model's calls: the panel link's LCD frames, the transpose setting and the
// sound-name blink delay (part of installProgramSeams; tests that draw the display call it).
void installProgramDisplayCalls();

}  // namespace app
