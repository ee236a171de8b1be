#include "app/ProgramSeams.h"

#include "app/ServiceTables.h"
#include "ui/PartHelpers.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"

namespace app {

// The services and peers first; then, in this order, the part helpers', the style page's and
// the song page's entries, each on top of the ones before.
void installProgramSeams() {
  installServices(programServices());
  installProgramPeers();
  m52600::ui::installPartHelperSeams();
  m52600::ui::installStylePageFunctions();
  m52600::ui::installSongPageFunctions();
  installServiceTables();
}

}  // namespace app
