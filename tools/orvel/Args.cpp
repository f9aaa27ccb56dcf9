#include "Args.h"

#include "engine/core/Log.h"
#include "engine/core/Text.h"

namespace orvel::cli {

Args::Args(int argc, char** argv, int first, std::set<std::string> valued, std::set<std::string> flags) {
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      if (auto eq = name.find('='); eq != std::string::npos) {
        std::string v = name.substr(eq + 1);
        name = name.substr(0, eq);
        if (!valued.count(name)) throw UsageError("unknown option --" + name);
        values_[name] = v;
      } else if (valued.count(name)) {
        if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
        values_[name] = argv[++i];
      } else if (flags.count(name)) {
        flags_.insert(name);
      } else {
        throw UsageError("unknown option --" + name);
      }
    } else if (a == "-o" && valued.count("output")) {
      if (i + 1 >= argc) throw UsageError("-o needs a file name");
      values_["output"] = argv[++i];
    } else {
      positional_.push_back(a);
    }
  }
}

std::optional<std::string> Args::get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Args::get(const std::string& name, const std::string& fallback) const {
  return get(name).value_or(fallback);
}

double Args::number(const std::string& name, double fallback, double min, double max) const {
  auto v = get(name);
  if (!v) return fallback;
  auto d = engine::parseDouble(*v);
  if (!d || *d < min || *d > max)
    throw UsageError("--" + name + " must be a number from " + engine::cat(min) + " to " + engine::cat(max));
  return *d;
}

}  // namespace orvel::cli
