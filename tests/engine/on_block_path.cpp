// Runs a test program under the block path that LOCKWEAVE_BLOCK_PATH forces,
// or reports it skipped (exit 77) when this processor lacks that path.
#include <cstdio>
#include <unistd.h>

#include "cipher/block_path.h"

int main(int argc, char** argv) {
  constexpr int kSkipped = 77;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  if (const char* refusal = lw::BlockPathRefusal()) {
    std::printf("skipped: %s\n", refusal);
    return kSkipped;
  }
  std::printf("block path: %s\n", lw::BlockPathName(lw::ActiveBlockPath()));
  std::fflush(stdout);
  ::execv(argv[1], argv + 1);
  std::perror("execv");
  return 1;
}
