#include <cstdio>

// The instrument's entry. On the board it takes no arguments; on the host,
// "--board-root DIR" names the folder that stands in for the board's file system.
int main(int, char**) {
  std::printf("[Main] m52600 starting\n");
  return 0;
}
