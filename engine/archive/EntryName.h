// Entry-name rules shared by the reader and the writer, so the writer never produces a name the
// reader refuses. Works on the raw bytes of the central directory.
#pragma once

#include <string>
#include <string_view>

namespace engine::archive_detail {

// On success returns an empty view and sets normalised ("./" and empty components dropped,
// a trailing '/' kept for directories). Otherwise returns why the name is refused.
std::string_view checkEntryName(std::string_view raw, std::string& normalised);

// The key under which two names count as the same entry: normalised, without a trailing '/'.
std::string_view duplicateKey(std::string_view normalised);

// A name made safe to print in a message: bytes outside printable ASCII as \xNN, cut short.
std::string displayName(std::string_view raw);

}  // namespace engine::archive_detail
