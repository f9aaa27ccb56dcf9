// Command-line parsing for the orvel subcommands: "--name value" (or "--name=value") options,
// "--flag" switches, the short forms people know from ffmpeg (-o, -q), and positional arguments
// ("-" alone is one: standard input or output), with errors that name the bad argument.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::cli {

// A mistake in the command line: exit status 2, the message naming the argument.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name;    // the long name, without "--"
  char shortName = 0;  // "-o" for 'o'; 0 for none
  std::string value;   // what the value is ("FILE", "360|480|720"); empty for a switch
  std::string help;    // one line (or two) for --help
};

class Args {
 public:
  Args(int argc, char** argv, int first, const std::vector<OptionSpec>& options);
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
