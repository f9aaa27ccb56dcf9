/*
 * Sorts command-line words into option values, switches and positional arguments in one pass,
 * guided by the caller's list of OptionSpec. Both maps are keyed by the long name, whichever form
 * was typed, so lookups use that name alone. Mistakes in form are thrown while parsing, but a
 * number's range is checked only when number() is called.
 */
#include "Args.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Text.h"

namespace orvel::cli {

Args::Args(int argc, char** argv, int first, const std::vector<OptionSpec>& options) {
  auto byName = [&](const std::string& name) -> const OptionSpec* {
    auto it = std::find_if(options.begin(), options.end(),
                           [&](const OptionSpec& o) { return o.name == name; });
    return it == options.end() ? nullptr : &*it;
  };
  auto byShort = [&](char c) -> const OptionSpec* {
    auto it = std::find_if(options.begin(), options.end(),
                           [&](const OptionSpec& o) { return o.shortName == c; });
    return it == options.end() ? nullptr : &*it;
  };
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const OptionSpec* option = nullptr;
    std::string spelled = a;  // as written, for the messages
    std::optional<std::string> inlineValue;
    if (a.rfind("--", 0) == 0 && a.size() > 2) {
      std::string name = a.substr(2);
      // Cut at the first '=', so --title=a=b gives the name title and the value a=b.
      if (auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
        spelled = "--" + name;
      }
      option = byName(name);
      if (!option) throw UsageError("unknown option " + spelled);
    } else if (a.size() == 2 && a[0] == '-' && a[1] != '-') {
      option = byShort(a[1]);
      if (!option) throw UsageError("unknown option " + a);
    } else if (a.size() > 1 && a[0] == '-') {
      // Takes in a bare "--" and joined short forms such as -oFILE, neither of which is supported.
      throw UsageError("unknown option " + a);
    } else {
      positional_.push_back(a);
      continue;
    }
    if (option->value.empty()) {
      // Tests whether a value was given, not whether it has text, so a switch written with a bare
      // '=' at its end is refused too.
      if (inlineValue) throw UsageError(spelled + " takes no value");
      flags_.insert(option->name);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) throw UsageError(spelled + " needs a value (" + option->value + ")");
      // The next word is taken as it stands, even with a leading dash, which is how a value such
      // as -5 or "-" gets through.
      inlineValue = argv[++i];
    }
    // A repeated option keeps its last value.
    values_[option->name] = *inlineValue;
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
  // Both ends of the range are allowed. The fallback is returned above without passing this test.
  if (!d || *d < min || *d > max)
    throw UsageError("--" + name + " must be a number from " + engine::cat(min) + " to " +
                     engine::cat(max) + ", not '" + *v + "'");
  return *d;
}

}  // namespace orvel::cli
