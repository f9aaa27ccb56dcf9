// The desktop host: runs scenes headless or in a window, renders requests to MP4, packs and checks
// bundle files. Exit status: 0 done, 1 the work failed (the reason on standard error), 2 a usage
// error (the bad argument named).
#include <malloc.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Args.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "engine/core/Log.h"

namespace orvel::cli {
int versionCommand();
}

namespace {

bool isHelp(const char* a) { return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0; }

}  // namespace

int main(int argc, char** argv) {
  using namespace orvel::cli;
  // The allocator gives each thread that contends its own arena (up to eight per core) and keeps
  // freed memory in each: with the loaders, decoders and encoder threads of a long preview that
  // kept about 100 MB more resident than the working set, rising for many minutes. Two arenas
  // hold it to the working set; MALLOC_ARENA_MAX set by the user still decides.
  if (!std::getenv("MALLOC_ARENA_MAX")) ::mallopt(M_ARENA_MAX, 2);
  // Blocks above a threshold are mapped on their own and unmapped when freed; the allocator
  // raises that threshold to each such block freed (up to 32 MB). After the photos' decodes
  // every megabyte-sized block (converted frames, picture copies, the rasteriser's) then came
  // from the arenas, whose freed space stays resident: the export peaked about 45 MB higher. A
  // fixed threshold of 1 MB hands those blocks back as they are freed; MALLOC_MMAP_THRESHOLD_
  // set by the user still decides.
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // The encoder asks for transparent huge pages for each of its larger buffers, rounded up to
  // whole 2 MB pages, which are then resident in full however little of them is used: about
  // 17 MB of the heavy export's peak, for a saving in address translation that does not show in
  // its time. Without them the pages are the usual small ones; the encoded pictures are the
  // same. The photo decoder's own mark on buffers of 8 MB and more then does nothing either (a
  // few milliseconds of page faults for the largest photo this host decodes). Programs this host
  // starts inherit the setting.
  ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  if (argc < 2) {
    std::cerr << overviewHelp();
    return 2;
  }
  const std::string first = argv[1];
  if (isHelp(argv[1])) {
    std::cout << overviewHelp();
    return 0;
  }
  if (first == "--version") return versionCommand();
  if (isCommandGroup(first) && (argc < 3 || isHelp(argv[2]))) {
    if (argc >= 3) {
      std::cout << groupHelp(first);
      return 0;
    }
    std::cerr << "orvel " << first << ": needs a subcommand\n" << groupHelp(first);
    return 2;
  }
  const CommandSpec* command = findCommand(argc, argv);
  if (!command) {
    if (isCommandGroup(first))
      std::cerr << "orvel " << first << ": unknown subcommand '" << argv[2] << "'\n"
                << groupHelp(first);
    else
      std::cerr << "orvel: unknown command '" << first << "'\nusage: orvel COMMAND [options]\n"
                << "(orvel --help lists the commands)\n";
    return 2;
  }
  const int firstArgument = isCommandGroup(first) ? 3 : 2;
  for (int i = firstArgument; i < argc; ++i)
    if (isHelp(argv[i])) {
      std::cout << commandHelp(*command);
      return 0;
    }
  try {
    std::vector<OptionSpec> options = command->options;
    options.insert(options.end(), commonOptions().begin(), commonOptions().end());
    const Args args(argc, argv, firstArgument, options);
    applyLogLevel(args);
    return command->run(args);
  } catch (const UsageError& e) {
    std::cerr << "orvel " << command->name << ": " << e.what() << "\n" << usageLine(*command);
    return 2;
  } catch (const std::exception& e) {
    reportFailure(command->name, e.what());
    return 1;
  }
}
