// orvel catalogue: the bundle files of the app's catalogue as a user or a theme designer looks
// them up: each file with its kind, name and main object, and for a photo template the photos it
// shows at once. A file that cannot be read is listed with the reason and the command fails.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Args.h"
#include "CommandSupport.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Object.h"
#include "orvel/app/Core.h"
#include "orvel/catalogue/FastTransitionRoots.h"
#include "orvel/core/TemplateRoots.h"

namespace orvel::cli {

namespace {

namespace fs = std::filesystem;

// One row of the listing. When `error` is set, the output uses only `file` and `error`, although
// name, kind and main may already be filled if the manifest was read and the main object then
// failed to load.
struct Entry {
  std::string file;  // relative to the catalogue folder: bundles/NAME.bundle
  std::string name, kind, main;
  // Photo slots of the 9:16, 4:5 and 1:1 variants; empty for a bundle that takes no photos.
  std::vector<std::size_t> slots;
  std::string error;
};

// Slots by aspect of whichever photo root the template carries; empty when it carries none.
std::vector<std::size_t> photoSlots(const engine::Object& root) {
  // This order fixes what each index means to slotsText and to the JSON output. The result has
  // either three counts or none, and both rely on that when they read indexes 1 and 2.
  const Aspect aspects[] = {Aspect::Portrait, Aspect::InstaPortrait, Aspect::Square};
  std::vector<std::size_t> out;
  // The first kind of photo root found is used, and the others are not looked at.
  if (auto* filter = root.getComponent<FilterData>()) {
    for (Aspect a : aspects) out.push_back(filter->imageLists(a)->size());
  } else if (auto* multiple = root.getComponent<MultipleImageManager>()) {
    for (Aspect a : aspects) out.push_back(multiple->slots(a)->size());
  } else if (auto* fast = root.getComponent<Trelvo::TemplateData>()) {
    for (Aspect a : aspects) {
      // A variant without slots still adds a 0, so that the later counts keep their index.
      Trelvo::TransitionData* slots = fast->slots(a);
      out.push_back(slots ? slots->ImageList.size() : 0);
    }
  }
  return out;
}

// Turns any standard exception from opening or loading into the row's error text, so one
// unreadable file does not stop the listing of the others.
Entry describe(const fs::path& folder, const fs::path& file) {
  Entry e;
  e.file = fs::relative(file, folder).generic_string();
  try {
    std::shared_ptr<engine::Bundle> bundle = engine::Bundle::open(file);
    const engine::BundleManifest& m = bundle->manifest();
    e.name = m.name;
    e.kind = m.kind;
    e.main = m.main;
    // A bundle without a main object is still a good row, just one without photo counts.
    if (!m.main.empty())
      if (const engine::Object* root = bundle->loadObject("")->root()) e.slots = photoSlots(*root);
  } catch (const std::exception& ex) {
    e.error = ex.what();
  }
  return e;
}

std::string slotsText(const std::vector<std::size_t>& slots) {
  if (slots.empty()) return "";
  // Equal counts are written once: 1, 1, 1 gives "1 photo" and 4, 4, 4 gives "4 photos", while 4,
  // 4, 3 gives "4/4/3 photos (9:16/4:5/1:1)".
  const bool same = std::all_of(slots.begin(), slots.end(), [&](auto n) { return n == slots[0]; });
  if (same) return engine::cat(slots[0], slots[0] == 1 ? " photo" : " photos");
  return engine::cat(slots[0], "/", slots[1], "/", slots[2], " photos (9:16/4:5/1:1)");
}

}  // namespace

// Gathers every row before printing, because the text form needs the column widths of the whole
// list and both forms share the same verdict on failure.
int catalogueCommand(const Args& args) {
  if (!args.positional().empty())
    throw UsageError(engine::cat("catalogue takes no file ('", args.positional()[0],
                                 "'): the catalogue is the assets folder's bundles/"));
  const fs::path folder = args.get("assets-dir").value_or(Core::defaultAssetsDir().string());
  const fs::path bundles = folder / "bundles";
  // With an error code, is_directory returns false instead of throwing, so a path that cannot be
  // examined also ends in the message below.
  std::error_code err;
  if (!fs::is_directory(bundles, err))
    throw std::runtime_error(engine::cat("no catalogue: ", bundles.string(), " is not a folder"));
  // Must come before describe, which loads the main objects.
  Core::registerTypes();
  std::vector<fs::path> files;
  // Looks at this folder only, not at folders inside it, and goes by the extension alone.
  for (const fs::directory_entry& d : fs::directory_iterator(bundles))
    if (d.path().extension() == ".bundle") files.push_back(d.path());
  // A directory iterator promises no order; sorting keeps the output the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<Entry> entries;
  for (const fs::path& f : files) entries.push_back(describe(folder, f));
  const bool failed =
      std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.error.empty(); });

  if (args.flag("json")) {
    nlohmann::json out = nlohmann::json::array();
    for (const Entry& e : entries) {
      // The inner pair of braces makes this an object with one key, as in {"file":
      // "bundles/a.bundle"}.
      nlohmann::json j{{"file", e.file}};
      if (!e.error.empty()) {
        j["error"] = e.error;
      } else {
        j["name"] = e.name;
        j["kind"] = e.kind;
        j["main"] = e.main;
        // The keys "0", "1" and "2" follow the order of photoSlots. A bundle that takes no photos
        // has no photoSlots key at all, rather than zeros.
        if (!e.slots.empty())
          j["photoSlots"] = {{"0", e.slots[0]}, {"1", e.slots[1]}, {"2", e.slots[2]}};
      }
      out.push_back(j);
    }
    std::cout << out.dump(1) << "\n";
  } else {
    // The widths take in unreadable rows too. Every string given to pad is therefore no longer
    // than its column, which keeps the unsigned subtraction there from wrapping: 20 characters in
    // a column of 24 get 4 spaces.
    std::size_t fileWidth = 0, kindWidth = 0, nameWidth = 0;
    for (const Entry& e : entries) {
      fileWidth = std::max(fileWidth, e.file.size());
      kindWidth = std::max(kindWidth, e.kind.size());
      nameWidth = std::max(nameWidth, e.name.size());
    }
    auto pad = [](const std::string& s, std::size_t w) {
      return s + std::string(w - s.size(), ' ');
    };
    for (const Entry& e : entries) {
      std::string line = pad(e.file, fileWidth) + "  ";
      if (!e.error.empty()) {
        line += "cannot be read: " + e.error;
      } else {
        line += pad(e.kind, kindWidth) + "  " + pad(e.name, nameWidth) + "  main " +
                (e.main.empty() ? "(none)" : e.main);
        if (const std::string photos = slotsText(e.slots); !photos.empty()) line += "  " + photos;
      }
      std::cout << line << "\n";
    }
  }
  // Reported only after the full listing, in either format, so the readable bundles are still
  // shown when the command ends with 1.
  if (failed) {
    reportFailure("catalogue", "a bundle file cannot be read (listed with its reason)");
    return 1;
  }
  return 0;
}

}  // namespace orvel::cli
