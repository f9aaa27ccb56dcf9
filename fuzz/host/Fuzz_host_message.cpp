// Host-message lines as the desktop command reads them (one line from --stdin, a whole --script
// file) and their delivery: the argument reaches a receiver whose methods take each argument
// kind, so the conversions of numbers and flags see every string the parser lets through.
#include <cstdint>
#include <string>

#include "Script.h"
#include "engine/host/HostBridge.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

class Receiver : public engine::Component {
 public:
  void Text(std::string) {}
  void Int(int) {}
  void Float(float) {}
  void Flag(bool) {}
  void None() {}
  static void reflect(engine::TypeBuilder<Receiver>& t) {
    t.method("Text", &Receiver::Text)
        .method("Int", &Receiver::Int)
        .method("Float", &Receiver::Float)
        .method("Flag", &Receiver::Flag)
        .method("None", &Receiver::None);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLogs();
  static const bool registered = [] {
    engine::registerComponent<Receiver>("FuzzReceiver");
    return true;
  }();
  (void)registered;
  const std::string line(reinterpret_cast<const char*>(data), size);
  try {
    engine::HostMessage m = engine::hostMessageFromJson(line);
    engine::World world;
    engine::HostBridge bridge(world);
    world.createObject(m.object)->addComponent<Receiver>();
    bridge.post(m);
    world.step();
  } catch (const std::exception&) {
  }
  static const auto file = fuzz::scratchFile("script.jsonl");
  fuzz::writeFile(file, data, size);
  try {
    orvel::cli::readScript(file.string(), 30.0);
  } catch (const std::exception&) {
  }
  return 0;
}
