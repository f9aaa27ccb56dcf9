// Command-line parsing for the orvel subcommands: "--name value" options, "--flag" switches and
// positional arguments, with errors that say what was wrong.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::cli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  // valued: options that take a value; flags: options that do not.
  Args(int argc, char** argv, int first, std::set<std::string> valued, std::set<std::string> flags);
  std::optional<std::string> get(const std::string& name) const;
  std::string get(const std::string& name, const std::string& fallback) const;
  double number(const std::string& name, double fallback, double min, double max) const;
  bool flag(const std::string& name) const { return flags_.count(name) > 0; }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

int runCommand(const Args& args);
int bundleCommand(const std::string& sub, const Args& args);

}  // namespace orvel::cli
