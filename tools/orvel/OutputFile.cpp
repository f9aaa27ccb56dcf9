/*
 * Gives a run an output path that holds either the finished video or what was there before. The
 * constructor checks the path and picks a temporary name, the caller writes its video under that
 * name, and commit() moves it into place or streams it to standard output. Without a successful
 * commit() the destructor deletes the temporary file. The same name is registered as in flight, so
 * a signal that ends the process removes it too.
 */
#include "OutputFile.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/record/FragmentedCopy.h"

namespace orvel::cli {

namespace fs = std::filesystem;

namespace {

// Leaves through _exit, which runs no destructors, so the files in flight are removed first. The
// exit status follows the shell's convention: SIGINT, 2, gives 130.
extern "C" void onSignal(int signal) {
  engine::removeFilesInFlight();
  ::_exit(128 + signal);
}

[[noreturn]] void refuse(const fs::path& path, const std::string& why) {
  throw std::runtime_error(engine::cat("cannot write ", path.string(), ": ", why));
}

}  // namespace

void removeFilesInFlightOnSignals() {
  // The static's initialiser runs once per process, so later outputs do not install the handlers
  // again.
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SIGPIPE is among them because with -o - the reader may close the pipe early; the staging
    // file then goes as it does on an interrupt.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(s, &action, nullptr);
    // Past a file size limit a write fails as on a full disk, and the run cleans up after it.
    signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

OutputFile::OutputFile(const Args& args, const NamedInputs& inputs, Stdout standardOutput) {
  const std::string given = args.get("output", "");
  if (given.empty()) throw UsageError("no output: -o FILE");
  if (args.flag("overwrite") && args.flag("no-overwrite"))
    throw UsageError("-y replaces an existing output and -n never does: give one");
  replace_ = args.flag("overwrite");
  // Installed before a temporary name is registered below, so a signal finds the handler in place.
  removeFilesInFlightOnSignals();

  if (given == "-") {
    if (standardOutput == Stdout::Refused)
      throw UsageError("this command writes a file: -o - is not taken");
    if (::isatty(STDOUT_FILENO))
      throw UsageError("-o - writes the video to standard output, which is a terminal");
    stdout_ = true;
    path_ = "-";
    // The video is first written whole to a file in the temporary folder; commit() copies it to
    // standard output as a fragmented MP4.
    const fs::path staging = fs::temp_directory_path() / "orvel-output.mp4";
    engine::sweepStaleTemporaries(staging.parent_path(), fs::file_time_type::clock::now(),
                                  staging.filename());
    temp_ = engine::temporaryNameFor(staging);
    inFlight_ = engine::FileInFlight(temp_);
    return;
  }

  path_ = fs::absolute(given).lexically_normal();
  const std::string name = path_.filename().string();
  // A trailing slash survives normalisation, so "clips/" has an empty file name and is refused
  // here.
  if (name.empty() || name == "." || name == "..") refuse(path_, "it names a folder, not a file");
  if (name.size() > NAME_MAX)
    refuse(path_, engine::cat("the file name is longer than ", NAME_MAX, " bytes"));
  std::error_code err;
  const fs::path folder = path_.parent_path();
  if (!fs::is_directory(folder, err))
    throw std::runtime_error(engine::cat("the folder of ", path_.string(), " does not exist"));
  // Creating and renaming a file needs write and search permission on its folder, whatever the
  // permissions of the file itself.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    refuse(path_, engine::cat("the folder ", folder.string(), " is not writable"));

  // Looks at the link itself, not its target; a rename onto a link would replace the link and
  // leave the target untouched.
  const fs::file_status status = fs::symlink_status(path_, err);
  if (fs::is_symlink(status))
    refuse(path_, "it is a symbolic link (give the file it points to, if that is meant)");
  if (fs::is_directory(status)) refuse(path_, "it is a folder");
  if (fs::exists(status) && !fs::is_regular_file(status))
    refuse(path_, "it is not a regular file (a device, pipe or socket)");
  for (const auto& [what, input] : inputs) {
    if (input.empty()) continue;
    // Compares the files themselves, not the spelling of their paths, so a hard link to an input
    // is caught as well. This applies with -y too.
    if (fs::exists(status) && fs::equivalent(path_, input, err))
      refuse(path_, engine::cat("it is ", what, ", an input of this run"));
  }
  if (fs::exists(status) && !replace_)
    refuse(path_, args.flag("no-overwrite") ? "it exists (-n)" : "it exists (-y replaces it)");

  // What a run killed before its end left beside this output.
  engine::sweepStaleTemporaries(folder, fs::file_time_type::clock::now(), name);
  // Derived from the output's path so that commit() can rename it into place instead of copying.
  temp_ = engine::temporaryNameFor(path_);
  inFlight_ = engine::FileInFlight(temp_);
}

// Uses the error-code overloads because a destructor must not throw, and removes nothing but a
// regular file at the temporary name.
OutputFile::~OutputFile() {
  if (committed_) return;
  std::error_code ignored;
  if (fs::is_regular_file(fs::symlink_status(temp_, ignored))) fs::remove(temp_, ignored);
}

void OutputFile::commit() {
  std::error_code err;
  if (!fs::is_regular_file(fs::symlink_status(temp_, err)))
    throw std::runtime_error("nothing was written");
  if (stdout_) {
    std::string error = engine::copyAsFragmentedMp4(temp_, STDOUT_FILENO);
    fs::remove(temp_, err);
    // Set before the error is thrown: the staging file is already gone, so the destructor has
    // nothing left to do even when the copy failed.
    committed_ = true;
    if (!error.empty())
      throw std::runtime_error(engine::cat("writing to standard output: ", error));
    return;
  }
  // Without -y the check at the start is repeated by the rename itself: a file that appeared at
  // the output meanwhile is kept.
  if (replace_) {
    // Checked again because the path may have changed since the constructor looked at it.
    if (fs::is_directory(fs::symlink_status(path_, err))) refuse(path_, "a folder appeared there");
    fs::rename(temp_, path_, err);
  } else {
    err = engine::renameNoReplace(temp_, path_);
  }
  if (err == std::errc::file_exists)
    refuse(path_, "a file appeared there while this ran; it is kept (-y replaces it)");
  if (err) refuse(path_, err.message());
  // Reached only after a successful rename; a refusal above leaves this false, and the destructor
  // then deletes the temporary file.
  committed_ = true;
  inFlight_.release();
}

}  // namespace orvel::cli
