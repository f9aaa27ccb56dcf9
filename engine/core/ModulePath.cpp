#include "engine/core/ModulePath.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace engine {

namespace fs = std::filesystem;

fs::path modulePath(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
  std::error_code err;
  // The main program's link map has no name; its file is what the kernel ran.
  if (!map || !map->l_name || !*map->l_name) {
    fs::path exe = fs::read_symlink("/proc/self/exe", err);
    return err ? fs::path() : exe;
  }
  fs::path file = fs::canonical(map->l_name, err);
  return err ? fs::path(map->l_name) : file;
}

fs::path findShareFolder(const void* address, std::string_view relative) {
  // Deep enough for <prefix>/lib/<arch>/ and for tests a few folders below a build tree's root.
  constexpr int kAncestors = 5;
  fs::path module = modulePath(address);
  if (module.empty()) return {};
  fs::path dir = module.parent_path();
  for (int i = 0; i < kAncestors && !dir.empty(); ++i) {
    fs::path candidate = dir / "share" / relative;
    std::error_code err;
    if (fs::is_directory(candidate, err)) {
      // The real folder: a build tree's share/ holds links, and paths the core hands out (to
      // the host, in logs) should name the files where they are.
      fs::path real = fs::canonical(candidate, err);
      return err ? candidate : real;
    }
    if (dir == dir.root_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

}  // namespace engine
