/*
 * Holds the table that ties each command name to its handler and options, and writes the help text
 * from it. findCommand joins the leading words of the command line into a name and returns the
 * matching row, whose run pointer takes the parsed arguments. The help functions lay out the same
 * rows, with optionTable and wrap aligning and folding the columns. The table is built on first
 * use and then stays unchanged, so pointers to its rows stay valid while the program runs.
 */
#include "Commands.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Text.h"

namespace orvel::cli {

int mediaCommand(const std::string& sub, const Args& args);
int recordCommand(const Args& args);
int snapshotCommand(const Args& args);
int runWindowCommand(const Args& args);
int gesturesCommand(const Args& args);
int renderCommand(const Args& args);
int catalogueCommand(const Args& args);

namespace {

// Options several commands share, described once.
const OptionSpec kDataDir{
    "data-dir", 0, "DIR",
    "the app's data folder: preferences and recordings (default: orvel-data in the current "
    "folder)"};
const OptionSpec kScenesDir{"scenes-dir", 0, "DIR",
                            "where scene documents are read (default: $ORVEL_SCENES, else "
                            "the installation's share/orvel/scenes; in a build tree the "
                            "source tree's scenes/)"};
const OptionSpec kAssetsDir{"assets-dir", 0, "DIR",
                            "the app's catalogue and assets (default: $ORVEL_ASSETS, else "
                            "the installation's share/orvel/assets; in a build tree the "
                            "content this build generated)"};
const OptionSpec kScene{"scene", 0, "NAME", "the scene to load (a document in the scenes folder)"};
const OptionSpec kScript{
    "script", 0, "FILE",
    "host messages to send, one JSON line each with its \"frame\" or \"time\""};
const OptionSpec kTouches{"touches", 0, "FILE",
                          "a touch script played into the UI and the gesture recognisers"};
const OptionSpec kFps{"fps", 0, "F",
                      "frames per second of the fixed-step clock, 1 to 240 (default 30)"};
// The range here is only text: coreOptions passes the limits 1 and 8192 to args.number itself, so
// a change in one place needs the same change in the other.
const OptionSpec kWidth{"width", 0, "W",
                        "screen width in pixels, 1 to 8192 (default 720; 405 in a window)"};
const OptionSpec kHeight{"height", 0, "H",
                         "screen height in pixels, 1 to 8192 (default 1280; 720 in a window)"};
// The output's rules (tools/orvel/OutputFile.h), as ffmpeg spells them.
const OptionSpec kOverwrite{
    "overwrite", 'y', "",
    "replace the output when a file is there (never a link, device or input)"};
const OptionSpec kNoOverwrite{"no-overwrite", 'n', "",
                              "never replace an existing output (the default, said explicitly)"};
const OptionSpec kHostCalls{"host-calls", 0, "",
                            "print the core's host calls on standard output, one JSON line each"};

// A row has a single run pointer, so the choice between window and headless waits until the
// arguments are parsed. Both modes therefore share one option list, including options meant for
// one of them, such as --screenshot.
int runEither(const Args& args) {
  return args.flag("window") ? runWindowCommand(args) : runCommand(args);
}

// The help lists the rows in this order. A two-word name needs exactly one space between its
// words, and its first word must be in isCommandGroup, or findCommand will not find it. The shared
// options are copied from the constants above, so commands() must not be called before those are
// initialised. The lambdas capture nothing, which lets them convert to plain function pointers.
std::vector<CommandSpec> makeCommands() {
  return {
      {"run",
       "--scene NAME [options]",
       "run a scene headless (or in a window) and print its host calls",
       "Runs a scene on the fixed-step clock, so the same inputs give the same frames and host "
       "calls. Host "
       "messages come from --script and, with --stdin, from standard input while the run goes on; "
       "host calls "
       "go to standard output as JSON lines, the log to standard error. With --window the scene "
       "runs live in "
       "a preview window on the real-time clock (drag with the mouse; Shift pinches, Ctrl "
       "rotates).",
       {kScene,
        {"frames", 0, "N",
         "frames to run (default 300; in a window 0, until the window is closed)"},
        kScript,
        kTouches,
        {"stdin", 0, "",
         "also read host messages ({\"object\", \"method\", \"arg\"} per line) from standard "
         "input, headless or "
         "in a window"},
        kFps,
        {"window", 0, "", "show the scene in a preview window on the real-time clock"},
        kWidth,
        kHeight,
        {"screenshot", 0, "FILE",
         "with --window: write the frame of --frames, or the last one when the window is closed "
         "(.png, .jpg or "
         ".jpeg)"},
        kDataDir,
        kScenesDir,
        kAssetsDir},
       runEither},
      {"snapshot",
       "--scene NAME (--screen | --camera NAME) -o FILE [options]",
       "run a scene headless and write the screen or one camera as an image",
       "Runs a scene headless for --frames frames, then writes the screen or one camera's picture. "
       "The "
       "output's extension chooses the format: .png, or .jpg / .jpeg.",
       {kScene,
        {"frames", 0, "N", "frames to run before the picture is taken (default 1)"},
        {"screen", 0, "", "write the screen"},
        {"camera", 0, "NAME", "write what the camera on the object NAME renders"},
        {"output", 'o', "FILE", "the image to write (.png, .jpg or .jpeg)"},
        kOverwrite,
        kNoOverwrite,
        kScript,
        kTouches,
        kFps,
        kWidth,
        kHeight,
        kHostCalls,
        kDataDir,
        kScenesDir,
        kAssetsDir},
       snapshotCommand},
      {"record",
       "--scene NAME --seconds S -o OUT.mp4 [options]",
       "record a scene's screen headless to MP4",
       "Records a scene's screen headless at 30 frames per second, with a song's sound when given; "
       "it takes as "
       "long as encoding takes, not the video's length. The file's path is printed on standard "
       "output.",
       {kScene,
        {"seconds", 0, "S", "length of the recording in seconds, 1/30 to 3600"},
        {"size", 0, "WxH", "picture size, even sides from 16 to 4096 (default 720x1280)"},
        {"song", 0, "FILE", "a song played from its start and recorded as the sound"},
        {"output", 'o', "FILE", "the MP4 to write; - for standard output (fragmented MP4)"},
        kOverwrite,
        kNoOverwrite,
        kDataDir,
        kScenesDir,
        kAssetsDir},
       recordCommand},
      {"render",
       "REQUEST.json -o OUT.mp4 [options]",
       "make a music video from a render request, as the app does",
       "Makes a music video from a render request (docs/render-request.md; - reads it from "
       "standard input): "
       "the desktop host launches the core, sends the template, waits until the preview plays it, "
       "presses save, "
       "answers the export's host calls and saves OUT.mp4, which appears only once complete. Runs "
       "headless on "
       "the 30 fps step, as fast as the machine renders. Progress goes to standard error; any "
       "failure exits "
       "non-zero with the reason.",
       {{"output", 'o', "OUT.mp4",
         "where the finished video is saved; - for standard output (fragmented MP4)"},
        kOverwrite,
        kNoOverwrite,
        {"quality", 0, "360|480|720",
         "the quality the host answers to ExportVideo: picture lines (default 720)"},
        {"aspect", 0, "0|1|2|3",
         "replaces the request's CurrentSize: 0 9:16, 1 4:5, 2 1:1, 3 16:9 (templates have no 16:9 "
         "variant: 3 is "
         "refused with a particle, filter or transition template)"},
        {"api-level", 0, "N",
         "the platform level the host reports, 1 to 1000 (default 24; below 24 the host joins the "
         "song)"},
        {"crf", 0, "N",
         "the picture's constant quality, 0 (lossless) to 51, never above the quality's bitrate "
         "(default 20)"},
        {"bitrate", 0, "BIT/S",
         "the video's average bitrate instead of constant quality, 100000 to 500000000; with --crf "
         "the ceiling instead of the quality's"},
        kHostCalls,
        {"progress", 0, "FILE|-",
         "write machine-readable progress (frame=, out_time=, speed=, progress=) to FILE, - for "
         "standard output"},
        kDataDir,
        kScenesDir,
        kAssetsDir},
       renderCommand},
      {"bundle pack",
       "DIR -o FILE",
       "pack a bundle folder into a bundle file",
       "Packs a bundle source folder (manifest.json and the files it names) into a bundle file.",
       {{"output", 'o', "FILE", "the bundle file to write"}},
       [](const Args& a) { return bundleCommand("pack", a); }},
      {"bundle inspect",
       "FILE [--photos N [--variant V]]",
       "list a bundle file's manifest, objects and entries",
       "Lists a bundle file's manifest, template objects and archive entries. With --photos, a "
       "slideshow, grid or drip theme's running time for that many photos.",
       {{"photos", 0, "N", "print the theme's running time with N photos (0 to 100)"},
        {"variant", 0, "V",
         "with --photos: the grid theme's variant, 0 to 5 (default 1, portrait)"}},
       [](const Args& a) { return bundleCommand("inspect", a); }},
      {"bundle check",
       "FILE",
       "load every object of a bundle file and report what fails",
       "Loads every template object of a bundle file; exits 1 when one fails, naming it and why.",
       {},
       [](const Args& a) { return bundleCommand("check", a); }},
      {"catalogue",
       "[--json] [--assets-dir DIR]",
       "list the catalogue's bundle files: kind, name, main object, photo slots",
       "Lists every bundle file of the catalogue (the assets folder's bundles/), one line each: "
       "the file, its kind, its name and main object, and for a photo template how many photos "
       "it shows at once (by aspect 9:16/4:5/1:1 where they differ). A file that cannot be read "
       "is listed with the reason, and the command exits 1.",
       {{"json", 0, "",
         "a JSON array instead, one object per file: file, name, kind, main, and photoSlots by "
         "aspect code for a photo template, or error"},
        kAssetsDir},
       catalogueCommand},
      {"media info",
       "FILE",
       "what the core reads of a media file",
       "Shows what the core reads of a media file (kind, length, size, rotation, codecs), or why "
       "it cannot "
       "be used.",
       {},
       [](const Args& a) { return mediaCommand("info", a); }},
      {"media spectrum",
       "SONG [options]",
       "the spectrum value a song gives each frame, as CSV",
       "Prints, as CSV, the lowest spectrum bin a player of the song sees on each frame of a "
       "headless run, for "
       "choosing the gain of audio-reactive effects.",
       {{"fps", 0, "F", "frames per second, 1 to 240 (default 30)"},
        {"gain", 0, "G", "factor applied to every value (default 1)"},
        {"auto-gain", 0, "",
         "apply the gain an analyser with autoGain chooses for the whole song instead, and print "
         "it on standard "
         "error; a silent song keeps --gain"}},
       [](const Args& a) { return mediaCommand("spectrum", a); }},
      {"gestures",
       "TOUCHES.jsonl [options]",
       "play a touch script through the gesture recognisers",
       "Plays a touch script headless through a pan, a pinch and a rotation recogniser and prints "
       "every "
       "recognised and completed event as a JSON line.",
       {{"dpi", 0, "D", "the screen's dots per inch, 1 to 10000"},
        {"pan-min", 0, "N", "fewest touches a pan takes, 1 to 10"},
        {"pan-max", 0, "N", "most touches a pan takes, 1 to 10"},
        {"pan-start", 0, "CM",
         "distance in centimetres a pan must move before it begins, 0 to 100"}},
       gesturesCommand},
  };
}

// Words filled to lines of at most `width` columns, every line after the first indented.
std::string wrap(const std::string& text, std::size_t width, std::size_t indent) {
  // Fills `line` word by word and moves it to `out` when the next word would not fit. The width
  // covers the text alone, so the caller takes the indent off it first. The first line gets no
  // indent because the caller has already written what stands before it.
  std::string out, line;
  for (const std::string& word : engine::split(text, ' ')) {
    // The 1 is the space before the word. With width 5, "aa bb" is 2 + 1 + 2 = 5 and stays
    // together, while "cc" would make 8 and starts a new line. A word longer than the width gets a
    // line of its own; the test for an empty line keeps a blank one from coming before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The last line is still in `line` when the loop ends. It carries no newline, so callers add
  // their own, and empty text gives an empty string.
  return out + line;
}

constexpr std::size_t kColumns = 100;

std::string optionLabel(const OptionSpec& o) {
  // A shortName of 0 means there is no short form; four spaces then stand in for "-o, " so the
  // long names line up. The std::string around "-" is needed because adding a letter to a bare
  // literal would move a pointer, not join text.
  std::string label = o.shortName ? std::string("-") + o.shortName + ", " : "    ";
  label += "--" + o.name;
  if (!o.value.empty()) label += " " + o.value;
  return label;
}

std::string optionTable(const std::vector<OptionSpec>& options) {
  std::size_t width = 0;
  // The widest label has to be known before the first row is written. Since width is the maximum,
  // width - label.size() below cannot go under zero.
  for (const auto& o : options) width = std::max(width, optionLabel(o).size());
  std::string out;
  for (const auto& o : options) {
    const std::string label = optionLabel(o);
    // Two spaces, the label padded to the widest and two more put the help width + 4 columns in,
    // which is also the indent of its further lines. "-o, --output FILE" has 17 characters, so as
    // the widest label it leaves 100 - 17 - 4 = 79 columns for text. The subtraction is unsigned,
    // so labels must stay at 96 characters or fewer.
    out += "  " + label + std::string(width - label.size() + 2, ' ') +
           wrap(o.help, kColumns - width - 4, width + 4) + "\n";
  }
  return out;
}

}  // namespace

// Built at the first call, and only once even when several threads call it. Pointers from
// findCommand lead into this vector, so it must not be changed or rebuilt.
const std::vector<CommandSpec>& commands() {
  static const std::vector<CommandSpec> all = makeCommands();
  return all;
}

// Kept out of the table's rows; commandHelp and overviewHelp print these as a section of their
// own. applyLogLevel reads loglevel and quiet by these names, and the levels in the help text must
// match the ones it accepts.
const std::vector<OptionSpec>& commonOptions() {
  static const std::vector<OptionSpec> common = {
      {"loglevel", 0, "LEVEL",
       "quiet, error, warning, info or debug (default warning): what the core and the encoders log "
       "on "
       "standard error"},
      {"quiet", 'q', "",
       "the same as --loglevel quiet: nothing on standard error but usage errors"},
      {"help", 'h', "", "describe the command and its options"},
  };
  return common;
}

// A new group of two-word commands needs its first word here; otherwise findCommand looks for that
// word alone and matches nothing.
bool isCommandGroup(const std::string& word) { return word == "bundle" || word == "media"; }

// Null covers several cases: no arguments, a group word with nothing after it, and a name not in
// the table. The command has to come first: in "orvel -q run" the name looked up is "-q".
const CommandSpec* findCommand(int argc, char** argv) {
  if (argc < 2) return nullptr;
  std::string name = argv[1];
  if (isCommandGroup(name)) {
    if (argc < 3) return nullptr;
    // "orvel bundle pack DIR" becomes "bundle pack", as the table spells it. A second word that is
    // no subcommand, as in "bundle --help", gives a name that matches no row.
    name += std::string(" ") + argv[2];
  }
  for (const auto& c : commands())
    if (c.name == name) return &c;
  return nullptr;
}

std::string usageLine(const CommandSpec& c) {
  return "usage: orvel " + c.name + " " + c.synopsis + "\n(orvel " + c.name +
         " --help describes every option)\n";
}

std::string commandHelp(const CommandSpec& c) {
  std::string out = "usage: orvel " + c.name + " " + c.synopsis + "\n\n" +
                    wrap(c.description, kColumns, 0) + "\n";
  // Commands such as "bundle check" have no options of their own and would otherwise show a
  // heading over nothing.
  if (!c.options.empty()) out += "\noptions:\n" + optionTable(c.options);
  out += "\ncommon options:\n" + optionTable(commonOptions());
  return out;
}

std::string groupHelp(const std::string& group) {
  std::string out = "usage:\n";
  // rfind with position 0 tests only the start of the name. The space after the group keeps out a
  // longer first word that merely begins with it. A group without commands gives just the heading
  // and the closing line.
  for (const auto& c : commands())
    if (c.name.rfind(group + " ", 0) == 0) out += "  orvel " + c.name + " " + c.synopsis + "\n";
  return out + "(orvel " + group + " SUBCOMMAND --help describes one)\n";
}

std::string overviewHelp() {
  std::string out =
      "usage: orvel COMMAND [options]\n\n"
      "The desktop host of the Orvel core: runs scenes, renders music videos from requests, packs "
      "and\n"
      "checks bundle files.\n\ncommands:\n";
  std::size_t width = 0;
  // The longest names, such as "bundle inspect", have 14 characters, so "gestures" is followed by
  // 14 - 8 + 2 = 8 spaces and the summaries start in the same column.
  for (const auto& c : commands()) width = std::max(width, c.name.size());
  for (const auto& c : commands())
    out += "  " + c.name + std::string(width - c.name.size() + 2, ' ') + c.summary + "\n";
  out += "\n  orvel COMMAND --help   what a command does and every option it takes\n";
  // --version is neither a command nor a common option, so findCommand returns null for it and its
  // line is written by hand here.
  out += "  orvel --version        this build and the libraries it runs with\n";
  out += "\ncommon options:\n" + optionTable(commonOptions());
  return out;
}

}  // namespace orvel::cli
