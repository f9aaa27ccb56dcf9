// A test's own folder under the temporary folder ($TMPDIR): named by a prefix, the process and the
// running test, emptied when it is made, and removed when the test program ends, so that repeated
// runs leave nothing behind.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::test {

namespace detail {
struct ScratchDirs {
  std::mutex mutex;
  std::vector<std::filesystem::path> made;
  ~ScratchDirs() {
    std::error_code ignored;
    for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
  }
};
inline ScratchDirs& scratchDirs() {
  static ScratchDirs dirs;
  return dirs;
}
}  // namespace detail

// <prefix>-<pid>-<test name>, or <prefix>-<pid> outside a test.
inline std::filesystem::path scratchDir(std::string_view prefix) {
  std::string name = std::string(prefix) + "-" + std::to_string(::getpid());
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("-") + test->name();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  detail::ScratchDirs& dirs = detail::scratchDirs();
  std::lock_guard lock(dirs.mutex);
  dirs.made.push_back(dir);
  return dir;
}

}  // namespace orvel::test
