// The desktop host: runs scenes headless, packs and checks bundle files.
#include <iostream>

#include "Args.h"
#include "engine/core/Log.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  orvel run --scene NAME [--frames N] [--script FILE] [--fps F] [--data-dir DIR] [--stdin]\n"
    "            [--scenes-dir DIR] [--assets-dir DIR]\n"
    "  orvel bundle pack DIR -o FILE\n"
    "  orvel bundle inspect FILE\n"
    "  orvel bundle check FILE\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace orvel::cli;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  std::string cmd = argv[1];
  try {
    if (cmd == "run") {
      Args args(argc, argv, 2, {"scene", "frames", "script", "fps", "data-dir", "scenes-dir", "assets-dir"},
                {"stdin"});
      return runCommand(args);
    }
    if (cmd == "bundle") {
      if (argc < 3) throw UsageError("bundle takes pack, inspect or check");
      Args args(argc, argv, 3, {"output"}, {});
      return bundleCommand(argv[2], args);
    }
    throw UsageError("unknown command '" + cmd + "'");
  } catch (const UsageError& e) {
    std::cerr << "orvel: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "orvel " << cmd << ": " << e.what() << "\n";
    return 1;
  }
}
