#include "app/ProgramSeams.h"

#include "app/ServiceTables.h"
#include "ui/PartHelpers.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"

namespace app {

// In this order: the style and song pages add their entries on top of the part helpers'.
void installProgramSeams() {
  m52600::ui::installPartHelperSeams();
  m52600::ui::installStylePageFunctions();
  m52600::ui::installSongPageFunctions();
  installServiceTables();
}

}  // namespace app
