/*
 * Carries text messages between the world and the host application. Outgoing calls go straight to
 * the sink on the caller's thread. Incoming ones wait in a locked queue until a stage hook on the
 * world runs deliver(), which passes them to dispatch() to find the object by name and invoke the
 * method through reflection. The JSON functions give both directions a text form.
 */
#include "engine/host/HostBridge.h"

#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/Json.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
HostBridge* gCurrent = nullptr;
}

HostBridge::HostBridge(World& world) : world_(world) {
  hook_ = world_.addStageHook(Stage::HostMessages, [this] { deliver(); });
  gCurrent = this;
}

HostBridge::~HostBridge() {
  // The hook captures this, so it must go before the bridge does, and the world must still exist
  // here.
  world_.removeStageHook(hook_);
  // With bridge A made before B, destroying A leaves B current.
  if (gCurrent == this) gCurrent = nullptr;
}

HostBridge* HostBridge::current() { return gCurrent; }

void HostBridge::call(const std::string& className, const std::string& method,
                      std::vector<std::string> args) {
  if (!sink_) throw std::runtime_error("no host is attached");
  sink_->hostCall({className, method, std::move(args)});
}

void HostBridge::callWithActivity(const std::string& className, const std::string& method,
                                  std::vector<std::string> args) {
  args.insert(args.begin(), activity_);
  call(className, method, std::move(args));
}

bool HostBridge::post(HostMessage message) {
  // Limits count bytes and are inclusive: a 1024-byte name passes, 1025 is refused. The check
  // needs no lock, as it reads only the argument.
  if (message.arg.size() > limits::kHostMessageMaxBytes || message.object.size() > 1024 ||
      message.method.size() > 1024) {
    log::error(cat("Host message ", message.object, ".", message.method, " refused: too long"));
    return false;
  }
  std::lock_guard lock(mutex_);
  if (queue_.size() >= limits::kHostQueueMaxMessages) {
    log::error(cat("Host message ", message.object, ".", message.method, " refused: queue full"));
    return false;
  }
  queue_.push_back(std::move(message));
  return true;
}

void HostBridge::deliver() {
  std::vector<HostMessage> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole queue at once frees the lock before handlers run. A handler can therefore
    // post() without deadlock, and its message waits for the next deliver().
    batch.swap(queue_);
  }
  for (auto& m : batch) dispatch(m);
}

void HostBridge::dispatch(const HostMessage& m) {
  Object* target = world_.find(m.object);
  if (!target) {
    log::warning(cat("Host message ", m.method, " for '", m.object, "': no such active object"));
    return;
  }
  bool received = false;
  // Components may be added or removed by a handler: walk by index over a snapshot of refs.
  std::vector<Ref<Component>> components;
  for (std::size_t i = 0; i < target->componentCount(); ++i)
    components.emplace_back(target->component(i));
  for (auto& ref : components) {
    Component* c = ref.get();
    // An earlier handler in this loop may have removed this component.
    if (!c) continue;
    const TypeInfo* t = c->typeInfo();
    const MethodInfo* mi = t ? t->findMethod(m.method) : nullptr;
    if (!mi) continue;
    // Set before the call, so a handler that fails still counts as a receiver.
    received = true;
    guarded(cat("Host message ", m.object, ".", m.method, " failed: "),
            [&] { mi->invoke(c, m.arg); });
  }
  if (!received) log::warning(cat("Host message ", m.method, " for '", m.object, "': no receiver"));
}

std::string hostCallToJsonLine(const HostCall& call) {
  nlohmann::json j = {{"class", call.className}, {"method", call.method}, {"args", call.args}};
  // Indent -1 keeps the output on one line, and line breaks inside arguments are escaped. Invalid
  // UTF-8 is replaced, where the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HostMessage hostMessageFromJson(const std::string& line) {
  nlohmann::json j = parseJson(line, "host message", {.rejectDuplicateKeys = false});
  if (!j.is_object()) throw std::runtime_error("a host message is a JSON object");
  auto str = [&](const char* key, bool required) -> std::string {
    if (!j.contains(key)) {
      if (required) throw std::runtime_error(std::string("host message without \"") + key + "\"");
      return {};
    }
    if (!j[key].is_string())
      throw std::runtime_error(std::string("\"") + key + "\" must be a string");
    return j[key].get<std::string>();
  };
  // Braces evaluate left to right, so a missing "object" is reported before a missing "method". An
  // absent "arg" becomes empty, but a null one is refused.
  return {str("object", true), str("method", true), str("arg", false)};
}

}  // namespace engine
