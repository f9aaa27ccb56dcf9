// The desktop host: runs scenes headless, packs and checks bundle files.
#include <iostream>

#include "Args.h"
#include "engine/core/Log.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  orvel run --scene NAME [--frames N] [--script FILE] [--touches FILE] [--fps F] [--data-dir DIR] [--stdin]\n"
    "            [--scenes-dir DIR] [--assets-dir DIR]\n"
    "  orvel run --window --scene NAME [--frames N] [--width W] [--height H] [--screenshot FILE]\n"
    "  orvel snapshot --scene NAME [--frames N] [--script FILE] [--touches FILE] (--screen | --camera NAME) -o FILE\n"
    "            [--width W] [--height H] [--fps F] [--data-dir DIR] [--scenes-dir DIR] [--assets-dir DIR]\n"
    "  orvel bundle pack DIR -o FILE\n"
    "  orvel bundle inspect FILE\n"
    "  orvel bundle check FILE\n"
    "  orvel media info FILE\n"
    "  orvel media spectrum SONG [--fps 30] [--gain G]\n"
    "  orvel record --scene NAME --seconds S [--size WxH] [--song FILE] -o OUT.mp4\n"
    "            [--data-dir DIR] [--scenes-dir DIR] [--assets-dir DIR]\n"
    "  orvel gestures TOUCHES.jsonl [--dpi D] [--pan-min N] [--pan-max N] [--pan-start CM]\n"
    "  orvel render REQUEST.json -o OUT.mp4 [--quality 360|480|720] [--aspect 0|1|2|3] [--api-level N]\n"
    "            [--data-dir DIR] [--scenes-dir DIR] [--assets-dir DIR]\n";

}  // namespace

namespace orvel::cli {
int mediaCommand(const std::string& sub, const Args& args);
int recordCommand(const Args& args);
int snapshotCommand(const Args& args);
int runWindowCommand(const Args& args);
int gesturesCommand(const Args& args);
int renderCommand(const Args& args);
}  // namespace orvel::cli

int main(int argc, char** argv) {
  using namespace orvel::cli;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  std::string cmd = argv[1];
  try {
    if (cmd == "run") {
      Args args(argc, argv, 2,
                {"scene", "frames", "script", "touches", "fps", "data-dir", "scenes-dir", "assets-dir", "width",
                 "height", "screenshot"},
                {"stdin", "window"});
      if (args.flag("window")) return runWindowCommand(args);
      return runCommand(args);
    }
    if (cmd == "snapshot") {
      Args args(argc, argv, 2,
                {"scene", "frames", "script", "touches", "fps", "data-dir", "scenes-dir", "assets-dir", "width",
                 "height", "camera", "output"},
                {"screen"});
      return snapshotCommand(args);
    }
    if (cmd == "bundle") {
      if (argc < 3) throw UsageError("bundle takes pack, inspect or check");
      Args args(argc, argv, 3, {"output"}, {});
      return bundleCommand(argv[2], args);
    }
    if (cmd == "media") {
      if (argc < 3) throw UsageError("media takes info or spectrum");
      Args args(argc, argv, 3, {"fps", "gain"}, {});
      return mediaCommand(argv[2], args);
    }
    if (cmd == "record") {
      Args args(argc, argv, 2, {"scene", "seconds", "size", "song", "output", "data-dir", "scenes-dir", "assets-dir"},
                {});
      return recordCommand(args);
    }
    if (cmd == "gestures") {
      Args args(argc, argv, 2, {"dpi", "pan-min", "pan-max", "pan-start"}, {});
      return gesturesCommand(args);
    }
    if (cmd == "render") {
      Args args(argc, argv, 2, {"output", "quality", "aspect", "api-level", "data-dir", "scenes-dir", "assets-dir"}, {});
      return renderCommand(args);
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
