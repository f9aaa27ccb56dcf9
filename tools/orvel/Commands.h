// The orvel subcommands in one table: each one's synopsis, what it does and every option it
// takes, from which the parser accepts options and --help describes them, so the two cannot
// disagree.
#pragma once

#include <string>
#include <vector>

#include "Args.h"

namespace orvel::cli {

struct CommandSpec {
  std::string name;                 // "render", "bundle pack"
  std::string synopsis;             // what follows the name in a usage line
  std::string summary;              // one line for orvel --help
  std::string description;          // a paragraph for orvel NAME --help
  std::vector<OptionSpec> options;  // the command's own; the common ones are added to every command
  int (*run)(const Args&) = nullptr;
};

const std::vector<CommandSpec>& commands();
// --loglevel, -q, --help: taken by every command.
const std::vector<OptionSpec>& commonOptions();
// The command named by argv[1] (and argv[2] for a command of two words), or null.
const CommandSpec* findCommand(int argc, char** argv);
// A group of two-word commands ("bundle", "media"), or "" when `word` is none.
bool isCommandGroup(const std::string& word);

std::string overviewHelp();
std::string commandHelp(const CommandSpec& command);
std::string groupHelp(const std::string& group);
// "usage: orvel NAME SYNOPSIS" and where to read more, for a usage error.
std::string usageLine(const CommandSpec& command);

}  // namespace orvel::cli
