// Comparing sound tracks in tests: a file's sound decoded independently by the ffmpeg command
// line, and the normalised correlation of two such signals.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

namespace engine::test {

// Mono 44.1 kHz float samples of `file`'s sound, decoded by ffmpeg through `scratch`; a `start`
// and `seconds` above 0 cut it. A decode that fails is a test failure
// (and gives no samples).
std::vector<float> decodeMono(const std::filesystem::path& file,
                              const std::filesystem::path& scratch, double start = 0,
                              double seconds = 0);

// Normalised correlation of b against a shifted by `lag` samples, over their common part.
double correlation(const std::vector<float>& a, const std::vector<float>& b, int lag);

// The lag of b against a within +-range samples that matches best, and its correlation: coarse
// steps, then refined.
std::pair<int, double> bestLag(const std::vector<float>& a, const std::vector<float>& b, int range);

}  // namespace engine::test
