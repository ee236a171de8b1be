#pragma once
// The program's own entries of the seam tables whose defaults the pages and services replace:
// the part helpers, the style, music-style and song pages, the set lists and USB media put
// their functions into the application core's and the front controller's tables. main calls
// it once, before any thread starts.
namespace app {

void installProgramSeams();
// The display model's calls: the panel link's LCD frames, the transpose setting and the
// sound-name blink delay.
void installProgramDisplayCalls();
// The tables that take the lower layers' functions as they are: the display model's calls,
// the UI runtime's services, the small pages' services and the script API (part of
// installProgramSeams; every test executable runs on them).
void installProgramCalls();

}  // namespace app
