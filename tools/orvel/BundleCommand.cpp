// orvel bundle pack|inspect|check: make bundle files from a folder, list what one holds, and
// load everything in one reporting every problem.
#include <filesystem>
#include <iostream>

#include "Args.h"
#include "engine/archive/ZipReader.h"
#include "engine/archive/ZipWriter.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/doc/Json.h"
#include "engine/scene/Object.h"
#include "orvel/app/Core.h"
#include "orvel/slideshow/BWThemeImageLoop.h"
#include "orvel/slideshow/SlideshowHandler.h"
#include "orvel/slideshow/VideoImageLoop.h"

namespace orvel::cli {

namespace {

// Checks the arguments and the manifest first and writes afterwards, so a folder without a
// readable manifest leaves no output file behind.
int pack(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("bundle pack DIR -o FILE");
  std::filesystem::path dir = args.positional()[0];
  auto out = args.get("output");
  if (!out) throw UsageError("bundle pack needs -o FILE");
  if (!std::filesystem::is_regular_file(dir / "manifest.json"))
    throw std::runtime_error(dir.string() + " has no manifest.json");
  // The manifest must at least parse before anything is written.
  engine::readJsonFile((dir / "manifest.json").string());
  engine::ZipWriter w;
  w.addFolder(dir);
  w.writeFile(*out);
  // The finished file is opened again, so the count printed is what a reader of the bundle finds
  // in it.
  auto b = engine::Bundle::open(*out);
  std::cout << "packed " << b->entryNames().size() << " entries into " << *out << "\n";
  return 0;
}

// What a theme's own component computes when it starts with `photos` photos (variant `variant`
// for a grid theme), seconds.
double themeRunningTime(engine::Bundle& bundle, std::size_t photos, int variant) {
  // The component types are registered before the first loadObject, the same order that check
  // keeps.
  Core::registerTypes();
  const auto& m = bundle.manifest();
  std::vector<std::string> names = bundle.objectNames();
  // The main object goes to the front because the first object with a matching component decides
  // the result.
  if (!m.main.empty()) names.insert(names.begin(), m.main);
  for (const std::string& name : names) {
    auto t = bundle.loadObject(name);
    const engine::Object* root = t ? t->root() : nullptr;
    if (!root) continue;
    // The photo count matters only to this kind of theme: the grid's time depends on the variant
    // alone, and the last kind returns its AnimDuration whatever was asked.
    if (auto* loop = root->getComponentInChildren<VideoImageLoop>(true))
      return loop->runningTime(photos);
    if (auto* grid = root->getComponentInChildren<BWThemeImageLoop>(true))
      return grid->runningTime(variant);
    if (auto* drip = root->getComponentInChildren<SlideshowHandler>(true))
      return drip->AnimDuration;
  }
  throw std::runtime_error(engine::cat("--photos: ", m.name,
                                       " is not a slideshow, grid or drip theme (no object has "
                                       "VideoImageLoop, BWThemeImageLoop or SlideshowHandler)"));
}

// Prints the manifest, then the entries of the archive, then the running time if --photos is
// given. The options are examined last, so a bad --photos or a lone --variant is reported after
// the listing has been printed.
int inspect(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("bundle inspect FILE");
  auto b = engine::Bundle::open(args.positional()[0]);
  const auto& m = b->manifest();
  std::cout << "name: " << m.name << "\nkind: " << m.kind << "\nversion: " << m.version
            << "\nmain: " << m.main << "\nobjects:\n";
  for (auto& [name, entry] : m.objects) std::cout << "  " << name << "  (" << entry << ")\n";
  std::cout << "entries:\n";
  // Opened a second time as a plain archive, which gives the size of each entry and lists files
  // whether or not the manifest names them.
  auto zip = engine::ZipReader::open(args.positional()[0]);
  for (auto& e : zip.entries())
    if (!e.isDirectory) std::cout << "  " << e.name << "  " << e.size << " bytes\n";
  // Presence is tested with get, because 0 is a permitted photo count and number() could not tell
  // it from a missing option.
  if (args.get("photos")) {
    const auto photos = static_cast<std::size_t>(
        args.number("photos", 0, 0, static_cast<double>(engine::limits::kTemplateMaxPhotos)));
    const int variant = static_cast<int>(args.number("variant", 1, 0, 5));
    // The cast above drops any fraction, so 3.5 became 3 and the two no longer match. The wide
    // limit here does not loosen anything: the first call has already enforced the real one.
    if (args.number("photos", 0, 0, 1e9) != static_cast<double>(photos))
      throw UsageError("--photos must be a whole number");
    const double seconds = themeRunningTime(*b, photos, variant);
    std::cout << "running time: " << seconds << " s\n";
  } else if (args.get("variant")) {
    throw UsageError("--variant goes with --photos");
  }
  return 0;
}

// Goes on after a bad entry or object so that one run lists them all. Problems are printed to
// standard output with the results, and only their number decides the exit status.
int check(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("bundle check FILE");
  Core::registerTypes();
  std::shared_ptr<engine::Bundle> b;
  // A bundle that does not open leaves nothing further to examine, so this problem ends the
  // command at once.
  try {
    b = engine::Bundle::open(args.positional()[0]);
  } catch (const std::exception& e) {
    std::cout << "problem: " << e.what() << "\n";
    return 1;
  }
  int problems = 0;
  // Every entry is read whole, referenced or not: the size and CRC of an entry are only checked
  // at the end of its data, and a later template version may reference what this one does not.
  engine::ZipReader zip = engine::ZipReader::open(args.positional()[0]);
  for (const auto& e : zip.entries()) {
    if (e.isDirectory) continue;
    try {
      // The data is dropped; the call is made for the exception it throws on a damaged entry.
      zip.read(e.name);
    } catch (const std::exception& err) {
      std::cout << "problem: " << err.what() << "\n";
      ++problems;
    }
  }
  // Objects are counted apart from entries, so one damaged file can add two problems: its own read
  // and the load of an object that needs it.
  for (auto& name : b->objectNames()) {
    try {
      auto t = b->loadObject(name);
      std::size_t objects = 0;
      t->root()->forEach([&](engine::Object&) { ++objects; });
      std::cout << "ok: " << name << " (" << objects << " objects)\n";
    } catch (const std::exception& e) {
      std::cout << "problem: " << e.what() << "\n";
      ++problems;
    }
  }
  std::cout << (problems ? std::to_string(problems) + " problem(s)" : std::string("no problems"))
            << "\n";
  // 1 means the bundle has problems, which keeps it apart from the 2 of a mistaken command line.
  return problems ? 1 : 0;
}

}  // namespace

// Each subcommand checks its own arguments. Only check returns anything but 0; pack and inspect
// report failure by throwing.
int bundleCommand(const std::string& sub, const Args& args) {
  if (sub == "pack") return pack(args);
  if (sub == "inspect") return inspect(args);
  if (sub == "check") return check(args);
  throw UsageError("bundle takes pack, inspect or check");
}

}  // namespace orvel::cli
