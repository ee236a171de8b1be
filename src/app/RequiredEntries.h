#pragma once
// Every table through which the subsystems reach one another, checked once the composition
// root has filled them: the program does not start with an entry left out.
namespace app {

// Prints "[Start] <table>.<entry> is not installed" for each entry left out; their count.
int reportUninstalledEntries();

}  // namespace app
