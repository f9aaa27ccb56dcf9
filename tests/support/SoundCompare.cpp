/*
 * Turns a file's sound into mono float samples by way of ffmpeg and a scratch file, and finds the
 * shift at which two such signals agree best. bestLag calls correlation once for each shift it
 * tries.
 */
#include "SoundCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Command.h"

namespace engine::test {

std::vector<float> decodeMono(const std::filesystem::path& file,
                              const std::filesystem::path& scratch, double start, double seconds) {
  std::string cut;
  if (start > 0) cut += " -ss " + std::to_string(start);
  if (seconds > 0) cut += " -t " + std::to_string(seconds);
  const std::string command = "ffmpeg -v error -y -i '" + file.string() + "'" + cut +
                              " -map 0:a -ac 1 -ar 44100 -f f32le '" + scratch.string() + "'";
  const CommandResult r = runCommand(command);
  if (r.status != 0) ADD_FAILURE() << command << "\n" << r.out;
  std::ifstream in(scratch, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b, int lag) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Signed, because a negative lag can point before the start of b. A click at a[100] and b[130]
    // lines up at lag 30.
    const long j = static_cast<long>(i) + lag;
    if (j < 0 || j >= static_cast<long>(b.size())) continue;
    ab += a[i] * b[j];
    aa += a[i] * a[i];
    bb += b[j] * b[j];
  }
  // Silence in either common part, or no common part at all, gives 0 instead of a division by
  // zero.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

std::pair<int, double> bestLag(const std::vector<float>& a, const std::vector<float>& b,
                               int range) {
  int best = 0;
  // Below -1, the lowest possible correlation, so the first lag tried replaces it.
  double value = -2;
  // Each lag costs a pass over the signal; steps of 16 cut a range of 1600 from 3201 passes to
  // 201.
  for (int lag = -range; lag <= range; lag += 16)
    if (double c = correlation(a, b, lag); c > value) value = c, best = lag;
  for (int lag = best - 16; lag <= best + 16; ++lag)
    if (double c = correlation(a, b, lag); c > value) value = c, best = lag;
  return {best, value};
}

}  // namespace engine::test
