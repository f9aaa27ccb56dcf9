/*
 * Picks the bridge class from the method name and makes the call inside a guard, whose bool
 * becomes the result.
 */
#include "orvel/core/HostCalls.h"

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"

namespace orvel {

const char* hostClassFor(std::string_view method) {
  if (method == "openTextController" || method == "closeTextController" ||
      method == "getStickerIndex")
    return kCallingClass;
  return kPluginClass;
}

bool hostCall(std::string_view method, std::vector<std::string> args,
              std::string_view failureText) {
  return engine::guarded(failureText, [&] {
    engine::HostBridge* bridge = engine::HostBridge::current();
    // Thrown inside the guard, so a missing bridge ends like any other failed call, with false
    // returned.
    if (!bridge) throw std::runtime_error("no host bridge");
    std::string m(method);
    if (method == "InitilizeAppData")
      bridge->call(hostClassFor(method), m, std::move(args));
    else
      bridge->callWithActivity(hostClassFor(method), m, std::move(args));
  });
}

void reportLoadFailure(std::string_view what, const std::string& path, const std::string& why) {
  // Logged before the host is told, so the reason is recorded even when there is no bridge.
  engine::log::error(engine::cat("Load failed: ", what, " ", path, ": ", why));
  hostCall("LoadFailed", {std::string(what), path, why});
}

}  // namespace orvel
