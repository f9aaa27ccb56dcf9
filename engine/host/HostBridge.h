// The host bridge: calls out to the host application (a class, a method, string arguments) and
// host messages in (an object name, a method name, one string). Messages may be posted from any
// thread; they are delivered on the main thread at the start of a frame, in arrival order, to
// every component of the named active object that has a method of that name.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class World;

struct HostCall {
  std::string className;
  std::string method;
  std::vector<std::string> args;
};

struct HostMessage {
  std::string object;
  std::string method;
  std::string arg;
};

class HostSink {
 public:
  virtual ~HostSink() = default;
  // May throw; the caller of HostBridge::call wraps it as every host call is wrapped.
  virtual void hostCall(const HostCall& call) = 0;
};

class HostBridge {
 public:
  explicit HostBridge(World& world);
  ~HostBridge();
  HostBridge(const HostBridge&) = delete;
  static HostBridge* current();

  void setSink(std::shared_ptr<HostSink> sink) { sink_ = std::move(sink); }
  HostSink* sink() const { return sink_.get(); }

  // The token passed as the host's current activity, first argument of most calls.
  const std::string& activity() const { return activity_; }
  void setActivity(std::string a) { activity_ = std::move(a); }

  // Sends a call to the sink. Throws when there is no sink or the sink fails.
  void call(const std::string& className, const std::string& method, std::vector<std::string> args);
  // The same with the activity as first argument.
  void callWithActivity(const std::string& className, const std::string& method,
                        std::vector<std::string> args);

  // Thread-safe. Returns false (and logs) when the message is refused: an argument over
  // limits::kHostMessageMaxBytes or a queue over limits::kHostQueueMaxMessages.
  bool post(HostMessage message);
  // Delivers every message queued so far; runs in the host-message stage of each frame.
  void deliver();
  // Delivers one message now (main thread).
  void dispatch(const HostMessage& message);

 private:
  World& world_;
  std::shared_ptr<HostSink> sink_;
  std::string activity_ = "currentActivity";
  std::mutex mutex_;
  std::vector<HostMessage> queue_;
  int hook_ = 0;
};

// Collects calls in memory: tests and the embedding API.
class MemoryHostSink : public HostSink {
 public:
  void hostCall(const HostCall& call) override { calls.push_back(call); }
  std::vector<HostCall> calls;
};

// Forwards calls to a function (the C API's callback, the desktop host).
class CallbackHostSink : public HostSink {
 public:
  explicit CallbackHostSink(std::function<void(const HostCall&)> fn) : fn_(std::move(fn)) {}
  void hostCall(const HostCall& call) override { fn_(call); }

 private:
  std::function<void(const HostCall&)> fn_;
};

// One JSON line per call: {"class": ..., "method": ..., "args": [...]}.
std::string hostCallToJsonLine(const HostCall& call);
// Parses {"object": ..., "method": ..., "arg": ...}; throws std::runtime_error with the reason.
HostMessage hostMessageFromJson(const std::string& line);

}  // namespace engine
