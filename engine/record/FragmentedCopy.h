// A finished MP4 copied, streams as they are, into a fragmented MP4 written front to back: the
// form that can go down a pipe, where a player cannot seek back for the index.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Writes `mp4` to the open file descriptor `fd` (standard output: 1) as fragmented MP4, a
// fragment from each keyframe. "" when done, else why not; never throws. Nothing is written
// before the source has been opened and read.
std::string copyAsFragmentedMp4(const std::filesystem::path& mp4, int fd) noexcept;

}  // namespace engine
