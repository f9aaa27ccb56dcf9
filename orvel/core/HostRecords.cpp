/*
 * Turns the host's JSON text into record structs and back. A parser gets its object from
 * parseObject, then fills the record by key through str and strings, which turn a missing or
 * wrongly typed value into an empty one. Records with photo lists then pass photosWithinLimit
 * before they are returned. A refused text gives nullopt, with the reason in error if the caller
 * passed one; on success error is left as it was. The toJson overloads write the same keys the
 * parsers read, so the two sides have to change together.
 */
#include "orvel/core/HostRecords.h"
#include "orvel/core/Aspect.h"

#include <nlohmann/json.hpp>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/doc/Json.h"

namespace orvel {

namespace {

using json = nlohmann::json;

// Catches what the parser or the library throws, so bad text reaches the callers as nullopt with
// the exception's message. The what argument names the record in the message, for example
// "TextData: not a JSON object".
std::optional<json> parseObject(const std::string& text, const char* what, std::string* error) {
  try {
    // A repeated key is no reason to refuse the host's text.
    json j = engine::parseJson(text, what, {.rejectDuplicateKeys = false});
    // Valid JSON need not be an object. Calling find on an array or a number gives end(), so
    // without this check a text such as [1] would pass as a record with its fields empty.
    if (!j.is_object()) {
      if (error) *error = std::string(what) + ": not a JSON object";
      return std::nullopt;
    }
    return j;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// A value is not converted: {"SongPath": 5} gives an empty string, not "5". Callers cannot tell
// that from a missing key or from "".
std::string str(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// Elements that are not strings are dropped and the rest close up: ["a", 5, "b"] gives two
// entries, with "b" at index 1. Positions in the result can therefore differ from those in the
// host's array.
std::vector<std::string> strings(const json& j, const char* key) {
  std::vector<std::string> out;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  for (auto& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// A photo list longer than the limit refuses the whole record, naming the field: loading only
// some of the photos would give a different video without a word.
bool photosWithinLimit(const std::vector<std::string>& photos, const char* key,
                       std::string* error) {
  // The limit itself is still allowed. The count is of the strings that were kept, not of the
  // elements in the host's array.
  if (photos.size() <= engine::limits::kTemplateMaxPhotos) return true;
  if (error)
    *error = engine::cat(key, ": ", photos.size(), " photos, over the limit of ",
                         engine::limits::kTemplateMaxPhotos);
  return false;
}

// The braces fill TextData by position, so their order must follow the struct's declaration; Bdate
// and Bmonth share a type and would swap without a compile error.
TextData textData(const json& j) { return {str(j, "Bdate"), str(j, "Bmonth"), strings(j, "data")}; }

json textJson(const TextData& t) {
  return {{"Bdate", t.Bdate}, {"Bmonth", t.Bmonth}, {"data", t.data}};
}

}  // namespace

// Besides the photo count and the aspect code, values are handed on as the strings they came as,
// so times, positions and flags are still to be interpreted by whoever reads the record.
std::optional<UserData> parseUserData(const std::string& text, std::string* error) {
  auto j = parseObject(text, "UserData", error);
  if (!j) return std::nullopt;
  UserData r;
  r.imagesPath = strings(*j, "imagesPath");
  if (!photosWithinLimit(r.imagesPath, "imagesPath", error)) return std::nullopt;
  r.ParticleBundlePath = str(*j, "ParticleBundlePath");
  r.PrefabName = str(*j, "PrefabName");
  r.FilterBundlePath = str(*j, "FilterBundlePath");
  r.FilterPrefabName = str(*j, "FilterPrefabName");
  r.TransitionBundlePath = str(*j, "TransitionBundlePath");
  r.TransitionPrefabName = str(*j, "TransitionPrefabName");
  r.IsUserPlusModual = str(*j, "IsUserPlusModual");
  r.SongPath = str(*j, "SongPath");
  r.AudioStartTime = str(*j, "AudioStartTime");
  r.AudioEndTime = str(*j, "AudioEndTime");
  r.CurrentSize = str(*j, "CurrentSize");
  // The aspect is checked here, where the record comes in; no code means portrait.
  if (r.CurrentSize.empty()) r.CurrentSize = aspectCode(Aspect::Portrait);
  // Runs after the default is filled in, so only a code the host really sent can fail. "7" is
  // refused, while a bare number 7 was already read as empty by str and has become portrait.
  if (!parseAspect(r.CurrentSize)) {
    if (error) *error = "CurrentSize: '" + r.CurrentSize + "' is not an aspect code (0, 1, 2, 3)";
    return std::nullopt;
  }
  r.VideoPath = str(*j, "VideoPath");
  r.videoStartPosition = str(*j, "videoStartPosition");
  r.videoEndPosition = str(*j, "videoEndPosition");
  r.IsVideo = str(*j, "IsVideo");
  return r;
}

// Empty fields are written too, as "" or [], so the host finds its full set of keys. dump() throws
// if a string is not valid UTF-8, and the caller gets that exception.
std::string toJson(const UserData& r) {
  return json{{"imagesPath", r.imagesPath},
              {"ParticleBundlePath", r.ParticleBundlePath},
              {"PrefabName", r.PrefabName},
              {"FilterBundlePath", r.FilterBundlePath},
              {"FilterPrefabName", r.FilterPrefabName},
              {"TransitionBundlePath", r.TransitionBundlePath},
              {"TransitionPrefabName", r.TransitionPrefabName},
              {"IsUserPlusModual", r.IsUserPlusModual},
              {"SongPath", r.SongPath},
              {"AudioStartTime", r.AudioStartTime},
              {"AudioEndTime", r.AudioEndTime},
              {"CurrentSize", r.CurrentSize},
              {"VideoPath", r.VideoPath},
              {"videoStartPosition", r.videoStartPosition},
              {"videoEndPosition", r.videoEndPosition},
              {"IsVideo", r.IsVideo}}
      .dump();
}

std::optional<MultipleImagesData> parseMultipleImagesData(const std::string& text,
                                                          std::string* error) {
  auto j = parseObject(text, "MultipleImagesData", error);
  if (!j) return std::nullopt;
  // Filled by position in the struct's order. The list is built first and counted afterwards,
  // because the limit applies to the strings that were kept.
  MultipleImagesData r{strings(*j, "ImagesPath"), str(*j, "TransitionBundlePath"),
                       str(*j, "TransitionPrefabName")};
  if (!photosWithinLimit(r.ImagesPath, "ImagesPath", error)) return std::nullopt;
  return r;
}

std::string toJson(const MultipleImagesData& r) {
  return json{{"ImagesPath", r.ImagesPath},
              {"TransitionBundlePath", r.TransitionBundlePath},
              {"TransitionPrefabName", r.TransitionPrefabName}}
      .dump();
}

std::optional<FastTransitionImagesData> parseFastTransitionImagesData(const std::string& text,
                                                                      std::string* error) {
  auto j = parseObject(text, "FastTransitionImagesData", error);
  if (!j) return std::nullopt;
  // Same shape as MultipleImagesData, but the bundle and prefab are read from keys of their own;
  // only ImagesPath is spelled alike in both.
  FastTransitionImagesData r{strings(*j, "ImagesPath"), str(*j, "FastTransitionImageBundlePath"),
                             str(*j, "FastTransitionImageBundlePrefabName")};
  if (!photosWithinLimit(r.ImagesPath, "ImagesPath", error)) return std::nullopt;
  return r;
}

std::string toJson(const FastTransitionImagesData& r) {
  return json{{"ImagesPath", r.ImagesPath},
              {"FastTransitionImageBundlePath", r.FastTransitionImageBundlePath},
              {"FastTransitionImageBundlePrefabName", r.FastTransitionImageBundlePrefabName}}
      .dump();
}

std::optional<TextData> parseTextData(const std::string& text, std::string* error) {
  auto j = parseObject(text, "TextData", error);
  if (!j) return std::nullopt;
  return textData(*j);
}

std::string toJson(const TextData& r) { return textJson(r).dump(); }

// The two parts are read independently. One that is missing or is not an object stays a default
// TextData with empty texts, and the other is still read.
std::optional<EditableTextData> parseEditableTextData(const std::string& text, std::string* error) {
  auto j = parseObject(text, "EditableTextData", error);
  if (!j) return std::nullopt;
  EditableTextData r;
  if (auto it = j->find("_myTextData_particle"); it != j->end() && it->is_object())
    r._myTextData_particle = textData(*it);
  if (auto it = j->find("_myTextData_Title"); it != j->end() && it->is_object())
    r._myTextData_Title = textData(*it);
  return r;
}

std::string toJson(const EditableTextData& r) {
  return json{{"_myTextData_particle", textJson(r._myTextData_particle)},
              {"_myTextData_Title", textJson(r._myTextData_Title)}}
      .dump();
}

// Both texts are assigned even when their key is missing, so the struct's "0" defaults do not
// survive parsing: {} gives an empty Bdate and Bmonth.
std::optional<moviedetails> parseMoviedetails(const std::string& text, std::string* error) {
  auto j = parseObject(text, "moviedetails", error);
  if (!j) return std::nullopt;
  moviedetails r;
  r.Bdate = str(*j, "Bdate");
  r.Bmonth = str(*j, "Bmonth");
  // Tested here, not left to strings, to keep "no texts yet" apart from "no texts": a missing or
  // wrongly typed data stays nullopt, while [] gives a list that is present and empty.
  if (auto it = j->find("data"); it != j->end() && it->is_array()) {
    r.data = strings(*j, "data");
    if (r.data->size() > engine::limits::kSlideshowMaxTexts) {
      if (error)
        *error = engine::cat("data: ", r.data->size(), " texts, over the limit of ",
                             engine::limits::kSlideshowMaxTexts);
      return std::nullopt;
    }
  }
  return r;
}

std::string toJson(const moviedetails& r) {
  json j{{"Bdate", r.Bdate}, {"Bmonth", r.Bmonth}};
  // The key is left out when there is no list, so parsing the result gives nullopt again, not an
  // empty list.
  if (r.data) j["data"] = *r.data;
  return j.dump();
}

std::optional<SlideShowUserData> parseSlideShowUserData(const std::string& text,
                                                        std::string* error) {
  auto j = parseObject(text, "SlideShowUserData", error);
  if (!j) return std::nullopt;
  return SlideShowUserData{str(*j, "DripBundlePath"), str(*j, "DripPrefabName"),
                           str(*j, "SongPath")};
}

std::string toJson(const SlideShowUserData& r) {
  return json{{"DripBundlePath", r.DripBundlePath},
              {"DripPrefabName", r.DripPrefabName},
              {"SongPath", r.SongPath}}
      .dump();
}

}  // namespace orvel

namespace Lumo::FastTransition {

// Reuses the helpers from orvel's unnamed namespace, which are reachable because both namespaces
// are in this source file. Size is taken as it came, with no default and no aspect check, so a
// missing one stays empty.
std::optional<transitionData> parseTransitionData(const std::string& text, std::string* error) {
  using orvel::str;
  using orvel::strings;
  auto j = orvel::parseObject(text, "transitionData", error);
  if (!j) return std::nullopt;
  transitionData r{strings(*j, "Images"), str(*j, "TransitionPath"),
                   str(*j, "TransitionPrefabName"), str(*j, "Size"), str(*j, "SoundData")};
  if (!orvel::photosWithinLimit(r.Images, "Images", error)) return std::nullopt;
  return r;
}

std::string toJson(const transitionData& r) {
  return orvel::json{{"Images", r.Images},
                     {"TransitionPath", r.TransitionPath},
                     {"TransitionPrefabName", r.TransitionPrefabName},
                     {"Size", r.Size},
                     {"SoundData", r.SoundData}}
      .dump();
}

}  // namespace Lumo::FastTransition
