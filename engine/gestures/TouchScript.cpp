/*
 * Turns JSON lines into a list of touch events ordered by frame and plays that list into a
 * TouchInput. load reads a whole file and hands its text to parse, which checks one line at a time
 * through readLine and stores the results. feedUpTo then walks the stored events with a cursor
 * that only moves forward, so an event is not fed twice.
 */
#include "engine/gestures/TouchScript.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/Json.h"

namespace engine {

namespace {

constexpr std::pair<std::string_view, TouchPhase> kPhases[] = {{"began", TouchPhase::Began},
                                                               {"moved", TouchPhase::Moved},
                                                               {"ended", TouchPhase::Ended},
                                                               {"canceled", TouchPhase::Canceled}};

// Builds one event or throws a message without a position; parse catches it and puts the script
// name and line number in front.
ScriptedTouch readLine(const nlohmann::json& j) {
  if (!j.is_object()) throw TouchScriptError("expected an object");
  for (const auto& [key, value] : j.items())
    if (key != "frame" && key != "id" && key != "phase" && key != "x" && key != "y")
      throw TouchScriptError(cat("unknown key '", key, "' (keys: frame, id, phase, x, y)"));
  // A missing key has to throw here, because operator[] on a const json requires the key to exist.
  auto need = [&](const char* key) -> const nlohmann::json& {
    if (!j.contains(key)) throw TouchScriptError(cat("missing \"", key, "\""));
    return j[key];
  };
  ScriptedTouch t;
  const auto& frame = need("frame");
  // The JSON parser stores whole numbers without a minus sign as unsigned, so -1 and 3.0 both fail
  // this test.
  if (!frame.is_number_unsigned())
    throw TouchScriptError("\"frame\" must be an integer of 0 or more");
  t.frame = frame.get<std::uint64_t>();
  if (t.frame > limits::kTouchScriptMaxFrame)
    throw TouchScriptError(cat("\"frame\" must be at most ", limits::kTouchScriptMaxFrame));
  const auto& id = need("id");
  if (!id.is_number_integer() || id.get<long long>() < std::numeric_limits<int>::min() ||
      id.get<long long>() > std::numeric_limits<int>::max())
    throw TouchScriptError("\"id\" must be an integer");
  t.id = static_cast<int>(id.get<long long>());
  const auto& phase = need("phase");
  bool known = false;
  if (phase.is_string())
    for (auto& [name, value] : kPhases)
      if (phase.get<std::string>() == name) {
        t.phase = value;
        known = true;
      }
  if (!known) throw TouchScriptError("\"phase\" must be one of began, moved, ended, canceled");
  float* out[] = {&t.position.x, &t.position.y};
  const char* keys[] = {"x", "y"};
  for (int i = 0; i < 2; ++i) {
    const auto& v = need(keys[i]);
    // Checked as a double, before the value is narrowed to float.
    if (!v.is_number() || !std::isfinite(v.get<double>()) ||
        std::abs(v.get<double>()) > limits::kTouchScriptMaxCoordinate)
      throw TouchScriptError(cat("\"", keys[i], "\" must be a number within ",
                                 limits::kTouchScriptMaxCoordinate, " pixels of the origin"));
    *out[i] = static_cast<float>(v.get<double>());
  }
  return t;
}

}  // namespace

TouchScript TouchScript::parse(std::string_view text, std::string_view what) {
  if (text.size() > limits::kTouchScriptMaxBytes)
    throw TouchScriptError(cat(what, ": larger than ", limits::kTouchScriptMaxBytes, " bytes"));
  TouchScript script;
  std::size_t lineNo = 0, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's end; start then lands past it and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    // Blank lines are skipped after being counted, so reported line numbers match the file. The \r
    // lets Windows line endings through.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (script.events_.size() >= limits::kTouchScriptMaxEvents)
      throw TouchScriptError(cat(what, ": more than ", limits::kTouchScriptMaxEvents, " events"));
    try {
      ScriptedTouch t = readLine(parseJson(line, "line"));
      // Equal frames are fine, so several touches can share one. feedUpTo and lastFrame both rely
      // on this order. Thrown inside the try so that the line number is added.
      if (!script.events_.empty() && t.frame < script.events_.back().frame)
        throw TouchScriptError(
            cat("frame ", t.frame, " comes after frame ", script.events_.back().frame));
      script.events_.push_back(t);
    } catch (const std::exception& e) {
      throw TouchScriptError(cat(what, " line ", lineNo, ": ", e.what()));
    }
  }
  return script;
}

TouchScript TouchScript::load(const std::filesystem::path& file) {
  const std::string what = cat("touch script ", file.string());
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) throw TouchScriptError(cat(what, ": cannot read (", ec.message(), ")"));
  // Checked before the buffer is allocated; parse checks again for text that did not come from a
  // file.
  if (size > limits::kTouchScriptMaxBytes)
    throw TouchScriptError(cat(what, ": larger than ", limits::kTouchScriptMaxBytes, " bytes"));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TouchScriptError(cat(what, ": cannot open"));
  std::string text;
  text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank after its size was taken gives a short read and fails here.
  if (in.gcount() != static_cast<std::streamsize>(text.size()))
    throw TouchScriptError(cat(what, ": read failed"));
  return parse(text, what);
}

// With events in frames 1, 1 and 4, feedUpTo(2) feeds two, feedUpTo(3) none and feedUpTo(10) the
// last one. Skipped frames are therefore caught up in order.
std::size_t TouchScript::feedUpTo(TouchInput& input, std::uint64_t frame) {
  std::size_t fed = 0;
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_, ++fed)
    input.feed(events_[next_].id, events_[next_].phase, events_[next_].position);
  return fed;
}

}  // namespace engine
