// Writes the benchmark's 900 moving frames as raw RGBA to stdout, so the reference encoder in
// compare.sh encodes exactly the pictures the recorder does.
#include <cstdio>

#include "bench/record/SyntheticFrames.h"

int main() {
  bench::SyntheticFrames frames(720, 1280);
  for (int i = 0; i < 900; ++i) {
    if (std::fwrite(frames.frame(i), frames.stride() * 1280, 1, stdout) != 1) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
