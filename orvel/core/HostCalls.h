// Calls to the host application's two bridge classes. Every call returns nothing, is made on
// the calling frame and is wrapped: a failure is logged with the caller's short text and the
// failure's message, and the caller goes on. The activity goes first except for
// InitilizeAppData.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel {

inline constexpr const char* kPluginClass = "com.root.bridge.AndroidPluginClass";
inline constexpr const char* kCallingClass = "com.quirnel.memora.tessbridge.CallingAndroidClass";

// The bridge class a call belongs to: the text controller and sticker index calls go to the
// second class, everything else to the first.
const char* hostClassFor(std::string_view method);

// Makes the call; returns false when it failed (already logged as failureText + message).
bool hostCall(std::string_view method, std::vector<std::string> args,
              std::string_view failureText = "Host call failed: ");

// A piece of a composition that could not be loaded: logged, and told to the host with
// `LoadFailed` (what: "song", "photo", "video", "particle", "filter", "transition" or
// "video effect"; the path; the reason), so a host can say so instead of waiting for a preview that
// will not be whole.
void reportLoadFailure(std::string_view what, const std::string& path, const std::string& why);

}  // namespace orvel
