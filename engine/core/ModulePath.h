// Where the running code lives on disk, so that data installed beside it (share/orvel/...) is
// found wherever the package was unpacked, without any path compiled into the binary.
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The file of the loaded module (shared library or executable) that holds `address`; empty
// when the system cannot tell.
std::filesystem::path modulePath(const void* address);

// The first folder <ancestor>/share/<relative> that exists, looking from the folder of the
// module holding `address` up through its nearest ancestors (the module's own folder first), so
// <prefix>/lib/liborvel.so and <prefix>/lib/<arch>/liborvel.so both find <prefix>/share, and so
// does a program in a build tree that stages its share/ folder at the build tree's root. The
// folder comes back with links resolved; empty when none exists.
std::filesystem::path findShareFolder(const void* address, std::string_view relative);

}  // namespace engine
