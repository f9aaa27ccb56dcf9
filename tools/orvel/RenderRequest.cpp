/*
 * Turns a JSON request, from a file or standard input, into a RenderRequest whose media and
 * bundles have been found, opened and checked before rendering starts. readRenderRequest parses
 * the document, settles which of four kinds it is and hands a theme to its own reader; a template
 * is checked in place, and its optional edits are read last because they depend on the final
 * aspect and on IsVideo. One Resolver per request turns the paths in it into absolute ones. The
 * first problem throws with the field or option at fault named, while findings that do not stop a
 * run are collected as notes.
 */
#include "RenderRequest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <iostream>
#include <iterator>
#include <system_error>

#include "engine/bundle/Bundle.h"
#include "engine/core/HtmlColor.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/Json.h"
#include "engine/image/ImageDecoder.h"
#include "engine/media/MediaProbe.h"
#include "orvel/core/Aspect.h"

namespace orvel::cli {

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// Being noreturn lets functions such as textOf and Resolver::file end on a call to it without a
// return value. The reason is worded to follow the field's name: "template.VideoPath" and "is
// empty" read as one sentence; an empty name leaves the reason alone after "request: ".
[[noreturn]] void refuse(const std::string& where, const std::string& why) {
  throw std::runtime_error(where.empty() ? "request: " + why
                                         : engine::cat("request: ", where, " ", why));
}

// Case-blind edit distance, for "did you mean" on a misspelt key.
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the edit-distance table is kept: after round i, row[j] is the cost of turning the
  // first i letters of a into the first j of b. It starts as the cost of building b from nothing.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's row[j - 1], which the loop overwrites before the next column
    // needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // The casts matter for bytes above 127, as in UTF-8 keys: tolower on a negative char is
      // undefined.
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The cheapest of a removal, an insertion and a replacement, the last free when the letters
      // match. For "cat" against "cut" the rows end as 1 0 1 2, then 2 1 1 2, then 3 2 2 1, so the
      // distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Picks the nearest known name, the first listed on a tie, and falls back to listing every known
// name when none is near enough.
std::string unknownKey(const std::string& key, const std::vector<std::string>& known) {
  auto best = std::min_element(known.begin(), known.end(), [&](const auto& x, const auto& y) {
    return distance(key, x) < distance(key, y);
  });
  // Two edits are allowed, or a quarter of the key's length when that is more: "SongPth" is one
  // edit from "SongPath" and gets the hint, and a 16-letter key may be four away. A key wrong only
  // in its case has distance 0, so it gets the hint too.
  if (best != known.end() && distance(key, *best) <= std::max<std::size_t>(2, key.size() / 4))
    return engine::cat("\"", key, "\" is not a field (did you mean \"", *best, "\"?)");
  std::string list;
  for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
  return engine::cat("\"", key, "\" is not a field (", list, ")");
}

// Used in messages only. A string is what is left after the other tests, which holds for values
// parsed from JSON text.
const char* typeName(const json& v) {
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  if (v.is_boolean()) return "true or false";
  if (v.is_null()) return "null";
  if (v.is_number()) return "a number";
  return "a string";
}

// The record's fields: every one is text for the host except imagesPath. Numbers are taken as
// the decimal text the host would have sent.
const std::vector<std::string>& recordFields() {
  // Built once. The order is the one unknownKey prints and breaks ties by.
  static const std::vector<std::string> fields = {
      "imagesPath",       "ParticleBundlePath",   "PrefabName",           "FilterBundlePath",
      "FilterPrefabName", "TransitionBundlePath", "TransitionPrefabName", "IsUserPlusModual",
      "SongPath",         "AudioStartTime",       "AudioEndTime",         "CurrentSize",
      "VideoPath",        "videoStartPosition",   "videoEndPosition",     "IsVideo"};
  return fields;
}

// Builds a copy in which a scalar field is text, whatever way the request wrote it:
// "AudioStartTime": 2.5 becomes "2.5" and "CurrentSize": 1 becomes "1", so later checks compare
// text only. Booleans, null, objects and arrays elsewhere than in imagesPath are refused, as is a
// key not in recordFields.
json normalisedRecord(const json& t) {
  json out = json::object();
  for (const auto& [key, value] : t.items()) {
    const std::string where = "template." + key;
    if (std::find(recordFields().begin(), recordFields().end(), key) == recordFields().end())
      refuse("template:", unknownKey(key, recordFields()));
    if (key == "imagesPath") {
      if (!value.is_array())
        refuse(where, engine::cat("must be an array of photo paths, not ", typeName(value)));
      // Checked element by element so that the message can give the index of the bad one.
      for (std::size_t i = 0; i < value.size(); ++i)
        if (!value[i].is_string())
          refuse(engine::cat(where, "[", i, "]"),
                 engine::cat("must be a path, not ", typeName(value[i])));
      out[key] = value;
    } else if (value.is_string()) {
      out[key] = value;
    } else if (value.is_number()) {
      out[key] = value.dump();
    } else {
      refuse(where, engine::cat("must be text (or a number), not ", typeName(value)));
    }
  }
  return out;
}

// Looks up the paths of one request. The request's own folder comes before the catalogue, so a
// file of the same name beside the request wins.
class Resolver {
 public:
  Resolver(fs::path base, fs::path catalogue)
      : base_(std::move(base)), catalogue_(std::move(catalogue)) {}

  // Returns a path to an existing regular file or throws naming the field. The error_code form of
  // is_regular_file keeps a file system error from throwing on its own, without that name.
  fs::path file(const std::string& path, const std::string& where) const {
    std::error_code err;
    fs::path p(path);  // not const: returned by move
    // An absolute path is taken as it stands or refused; the two folders are not searched for it.
    if (p.is_absolute()) {
      if (fs::is_regular_file(p, err)) return p;
      refuse(where, engine::cat("'", path, "' is not a file"));
    }
    // An empty catalogue is skipped. Normalising works on the text alone: "../pics/a.jpg" from a
    // request in /work/job becomes /work/pics/a.jpg. An empty path joins to the folder itself,
    // which is no regular file, so it is refused as well.
    for (const fs::path& folder : {base_, catalogue_})
      if (!folder.empty() && fs::is_regular_file(folder / p, err))
        return fs::absolute(folder / p).lexically_normal();
    refuse(where, engine::cat("'", path, "' is not a file (looked in ", base_.string(),
                              catalogue_.empty() ? std::string()
                                                 : " and in the catalogue " + catalogue_.string(),
                              ")"));
  }

 private:
  fs::path base_, catalogue_;
};

// The unit appears only in the message and nothing is converted: the video positions come back in
// milliseconds, the song times in seconds.
double seconds(const std::string& text, const std::string& where, const char* unit) {
  auto v = engine::parseDouble(text);
  if (!v || *v < 0)
    refuse(where, engine::cat("'", text, "' must be a number of ", unit, ", 0 or more"));
  return *v;
}

// Empty passes as "not set". Later code compares with "1" only, so empty and "0" act alike, while
// a text such as "true" is refused here instead of quietly counting as off.
void checkFlag(const std::string& value, const std::string& where) {
  if (value != "" && value != "0" && value != "1")
    refuse(where, engine::cat("'", value, "' must be \"0\" or \"1\""));
}

// The song's length in seconds (decoding it whole once).
double checkSong(const fs::path& song, const std::string& where) {
  // The probe's info is read only after ok(). Its kind is not looked at: what makes a file a song
  // here is having at least one sound channel.
  const engine::MediaProbeResult probe = engine::probeMediaFile(song.string());
  if (!probe.ok()) refuse(where, engine::cat("is not a song the core reads: ", probe.error));
  if (probe.info.channels == 0) refuse(where, engine::cat("'", song.string(), "' has no sound"));
  return probe.info.durationSeconds;
}

// A template from a bundle: both fields or neither, the bundle of the right kind, the object in it.
void checkTemplate(UserData& r, std::string UserData::*bundleField, const char* bundleName,
                   std::string UserData::*objectField, const char* objectName, const char* kind,
                   const Resolver& resolve) {
  // The member pointers let one function serve the particle, filter and transition pairs. This is
  // a reference into the record, so the assignment below replaces the path the user wrote with the
  // absolute one; the object name is only read.
  std::string& bundlePath = r.*bundleField;
  const std::string& object = r.*objectField;
  const std::string bundleWhere = engine::cat("template.", bundleName);
  const std::string objectWhere = engine::cat("template.", objectName);
  // Both empty means this kind of template is not used, which is allowed. One without the other is
  // refused, naming the field pair.
  if (bundlePath.empty() && object.empty()) return;
  if (bundlePath.empty())
    refuse(objectWhere,
           engine::cat("'", object, "' names an object but ", bundleName, " is empty"));
  if (object.empty())
    refuse(objectWhere, engine::cat("is empty but ", bundleName, " names a bundle"));
  bundlePath = resolve.file(bundlePath, bundleWhere).string();
  std::shared_ptr<engine::Bundle> bundle;
  // Whatever open throws is reworded here, so that the message names the field as well as the
  // reason.
  try {
    bundle = engine::Bundle::open(bundlePath);
  } catch (const std::exception& e) {
    refuse(bundleWhere, engine::cat("is not a bundle the core reads: ", e.what()));
  }
  const std::string& actual = bundle->manifest().kind;
  // A bundle whose manifest states no kind passes here and is judged by its object alone;
  // checkBundleObject refuses such a bundle.
  if (!actual.empty() && actual != kind)
    refuse(bundleWhere,
           engine::cat("'", bundlePath, "' is a ", actual, " bundle, not a ", kind, " bundle"));
  const auto names = bundle->objectNames();
  // The name must match exactly, case included. The refusal lists the names the bundle does have.
  if (std::find(names.begin(), names.end(), object) == names.end()) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    refuse(objectWhere,
           engine::cat("'", object, "' is not an object of ", bundlePath, " (it has ", list, ")"));
  }
}

// A bundle path and an object name of a theme: the bundle of `kind`, the object in it.
std::string checkBundleObject(const std::string& bundlePath, const std::string& object,
                              const std::string& bundleWhere, const std::string& objectWhere,
                              const char* kind, const Resolver& resolve) {
  // Stricter than checkTemplate: both parts are required and the manifest must state the kind. The
  // record is left alone and the absolute path returned for the caller to store.
  if (bundlePath.empty()) refuse(bundleWhere, "is empty");
  if (object.empty()) refuse(objectWhere, "is empty");
  const std::string path = resolve.file(bundlePath, bundleWhere).string();
  std::shared_ptr<engine::Bundle> bundle;
  try {
    bundle = engine::Bundle::open(path);
  } catch (const std::exception& e) {
    refuse(bundleWhere, engine::cat("is not a bundle the core reads: ", e.what()));
  }
  const std::string& actual = bundle->manifest().kind;
  if (actual != kind)
    refuse(bundleWhere, engine::cat("'", path, "' is a ", actual.empty() ? "kindless" : actual,
                                    " bundle, not a ", kind, " bundle"));
  const auto names = bundle->objectNames();
  if (std::find(names.begin(), names.end(), object) == names.end()) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    refuse(objectWhere,
           engine::cat("'", object, "' is not an object of ", path, " (it has ", list, ")"));
  }
  return path;
}

// A list of photo paths: every one a photo the core reads; absolute in the result.
std::vector<std::string> photoList(const json& value, const std::string& where,
                                   const Resolver& resolve) {
  // An empty array gives an empty list, not an error. The caller decides what that means: a fast
  // transition refuses it, a slideshow or drip goes on without photos.
  if (!value.is_array())
    refuse(where, engine::cat("must be an array of photo paths, not ", typeName(value)));
  // The count is tested before the loop, so an overlong list is refused without opening a single
  // photo.
  if (value.size() > engine::limits::kTemplateMaxPhotos)
    refuse(where, engine::cat("has ", value.size(), " photos, over the limit of ",
                              engine::limits::kTemplateMaxPhotos));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string at = engine::cat(where, "[", i, "]");
    if (!value[i].is_string()) refuse(at, engine::cat("must be a path, not ", typeName(value[i])));
    const std::string path = value[i].get<std::string>();
    const fs::path photo = resolve.file(path, at);
    // Only the probe's success is used here, so a file the decoder cannot read stops the run now,
    // with its index, and not in the middle of a render.
    auto info = engine::ImageDecoder::probeFile(photo);
    if (!info)
      refuse(at, engine::cat("'", path, "' is not a photo the core reads (JPEG, PNG, WebP, HEIC): ",
                             info.error()));
    out.push_back(photo.string());
  }
  return out;
}

// Text the host sends; a number is taken as its decimal text.
std::string textOf(const json& value, const std::string& where) {
  // Lets a request write 1 or "1" for the same code. There is no default: a caller whose field is
  // optional tests for it first.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  refuse(where, engine::cat("must be text (or a number), not ", typeName(value)));
}

// Also the type check for objects: after it, callers may use contains and [] on the value. They
// still test contains before [], because nlohmann's [] on a const object requires the key to
// exist.
void onlyMembers(const json& j, const std::string& where, const std::vector<std::string>& known) {
  if (!j.is_object()) refuse(where, engine::cat("must be an object, not ", typeName(j)));
  for (const auto& [key, value] : j.items())
    if (std::find(known.begin(), known.end(), key) == known.end())
      refuse(where + ":", unknownKey(key, known));
}

// The fast-transition record as the host sends it to TransitionLoader: the photos, the theme's
// bundle and object, the aspect and the song (path, or path?start?end), each checked as the
// template record's are; the paths absolute in the result.
Lumo::FastTransition::transitionData readFastTransition(const json& j, const RequestPlaces& places,
                                                        const Resolver& resolve) {
  onlyMembers(j, "fastTransition",
              {"Images", "TransitionPath", "TransitionPrefabName", "Size", "SoundData"});
  // A field left out reads as empty text, so the checks below treat missing and empty alike.
  auto text = [&](const char* key) {
    return j.contains(key) ? textOf(j[key], engine::cat("fastTransition.", key)) : std::string();
  };
  Lumo::FastTransition::transitionData r;
  // The --aspect option wins over the record, whose own Size is then not even read. With neither,
  // the aspect is 0.
  r.Size = places.aspect ? *places.aspect : text("Size");
  if (r.Size.empty()) r.Size = "0";
  if (r.Size == "3") {
    const std::string why =
        "(16:9): fast-transition themes have 0 (9:16), 1 (4:5) and 2 (1:1) variants only";
    // The two refusals differ only in what they name: the option when it chose the aspect, the
    // field when the request did.
    if (places.aspect) throw std::runtime_error("--aspect 3 " + why);
    refuse("fastTransition.Size", "'3' " + why);
  }
  if (r.Size != "0" && r.Size != "1" && r.Size != "2")
    refuse("fastTransition.Size", engine::cat("'", r.Size, "' is not an aspect code (0, 1, 2)"));
  if (j.contains("Images")) r.Images = photoList(j["Images"], "fastTransition.Images", resolve);
  // Catches both a missing Images field and an empty array.
  if (r.Images.empty()) refuse("fastTransition.Images", "is empty: a theme needs photos");
  r.TransitionPrefabName = text("TransitionPrefabName");
  // The object name is read before this call because the bundle is checked for that very object.
  r.TransitionPath = checkBundleObject(
      text("TransitionPath"), r.TransitionPrefabName, "fastTransition.TransitionPath",
      "fastTransition.TransitionPrefabName", "fastTransition", resolve);
  const std::string sound = text("SoundData");
  const std::vector<std::string> parts = engine::split(sound, '?');
  if (parts.empty() || parts[0].empty()) refuse("fastTransition.SoundData", "names no song");
  // One part is the whole song and three are a cut, so "song.mp3" and "song.mp3?5?20" pass while
  // "song.mp3?5" is refused. The ? always separates, so a path containing one cannot be given
  // here.
  if (parts.size() != 1 && parts.size() != 3)
    refuse("fastTransition.SoundData",
           engine::cat("'", sound, "' is neither a song path nor path?start?end"));
  const fs::path song = resolve.file(parts[0], "fastTransition.SoundData");
  const double length = checkSong(song, "fastTransition.SoundData");
  r.SoundData = song.string();
  if (parts.size() == 3) {
    const double start = seconds(parts[1], "fastTransition.SoundData (start)", "seconds");
    const double end = seconds(parts[2], "fastTransition.SoundData (end)", "seconds");
    if (end <= start)
      refuse("fastTransition.SoundData",
             engine::cat("the end ", end, " s must be after the start (", start, " s)"));
    // The 0.05 s of slack absorbs rounding in the stated length: for a 30 s song an end of 30.04
    // passes and 30.1 does not.
    if (end > length + 0.05)
      refuse("fastTransition.SoundData",
             engine::cat("the end ", end, " s is past the end of the song (", length, " s)"));
    // The cut is put back as the request wrote it, not printed from the parsed numbers; only the
    // path in front of it has changed.
    r.SoundData = engine::cat(r.SoundData, "?", parts[1], "?", parts[2]);
  }
  return r;
}

// Today's day and month name, as the core's fresh text record has them.
std::pair<std::string, std::string> today() {
  // The table is fixed English text, so the month does not follow the machine's locale. tm_mon
  // counts from 0 and indexes it directly: the 3rd of March gives {"3", "March"}.
  static const char* const months[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {engine::cat(local.tm_mday), months[local.tm_mon]};
}

// Unpacks the theme's five joined fields into separate members, checking each;
// SlideshowRequest::descriptor joins them again with absolute paths.
SlideshowRequest readSlideshow(const json& j, const Resolver& resolve) {
  onlyMembers(j, "slideshow", {"photos", "theme", "variant", "texts"});
  SlideshowRequest r;
  if (j.contains("photos")) r.photos = photoList(j["photos"], "slideshow.photos", resolve);
  if (!j.contains("theme"))
    refuse("slideshow", "needs a \"theme\": BUNDLE?OBJECT?SONG?ORIENTATION?SLOTS");
  const std::string theme = textOf(j["theme"], "slideshow.theme");
  const auto fields = engine::split(theme, '?');
  // "grid?Main?song.mp3?1?4" names the bundle grid, its object Main, the song, portrait
  // orientation and 4 slots. Each field must be there, so a wrong count is refused before any is
  // used.
  if (fields.size() != 5)
    refuse("slideshow.theme", engine::cat("'", theme, "' has ", fields.size(),
                                          " fields, not 5 (BUNDLE?OBJECT?SONG?ORIENTATION?SLOTS)"));
  r.bundle = checkBundleObject(fields[0], fields[1], "slideshow.theme (bundle)",
                               "slideshow.theme (object)", "slideshow", resolve);
  r.object = fields[1];
  const fs::path song = resolve.file(fields[2], "slideshow.theme (song)");
  checkSong(song, "slideshow.theme (song)");
  r.song = song.string();
  r.orientation = fields[3];
  if (r.orientation != "0" && r.orientation != "1" && r.orientation != "2")
    refuse("slideshow.theme (orientation)",
           engine::cat("'", r.orientation, "' must be 0 (square), 1 (portrait) or 2 (landscape)"));
  auto slots = engine::parseInt(fields[4]);
  if (!slots || *slots < 0 || *slots > static_cast<long long>(engine::limits::kTemplateMaxPhotos))
    refuse("slideshow.theme (slots)",
           engine::cat("'", fields[4], "' must be a whole number from 0 to ",
                       engine::limits::kTemplateMaxPhotos));
  // The number was parsed only to check its range; the text itself is kept, since it is joined
  // into the descriptor again.
  r.slots = fields[4];
  if (j.contains("variant")) {
    const std::string v = textOf(j["variant"], "slideshow.variant");
    // The length is tested first, so v[0] is read only when there is exactly one character.
    if (v.size() != 1 || v[0] < '0' || v[0] > '5')
      refuse("slideshow.variant",
             engine::cat("'", v, "' must be 0 to 5 (square, portrait, landscape; white, black)"));
    r.variant = v;
  }
  // The presence of "texts" is what counts: an empty object still yields a text record with
  // today's day and month. Without the member r.texts stays unset and no text message is made from
  // it.
  if (j.contains("texts")) {
    const json& t = j["texts"];
    onlyMembers(t, "slideshow.texts", {"name", "day", "month"});
    auto [day, month] = today();
    moviedetails texts;
    texts.Bdate = t.contains("day") ? textOf(t["day"], "slideshow.texts.day") : day;
    texts.Bmonth = t.contains("month") ? textOf(t["month"], "slideshow.texts.month") : month;
    // Unlike the date, the name has no default; left out, data stays unset.
    if (t.contains("name"))
      texts.data = std::vector<std::string>{textOf(t["name"], "slideshow.texts.name")};
    r.texts = texts;
  }
  return r;
}

// Requires the record with its bundle, object and song; both photo lists are optional and stay
// empty when left out. Paths are stored absolute.
DripRequest readDrip(const json& j, const Resolver& resolve) {
  onlyMembers(j, "drip", {"record", "photos", "dripPhotos"});
  DripRequest r;
  if (!j.contains("record")) refuse("drip", "needs a \"record\" (the drip record)");
  const json& rec = j["record"];
  onlyMembers(rec, "drip.record", {"DripBundlePath", "DripPrefabName", "SongPath"});
  // A missing member becomes empty text, which the checks below refuse with the member's name.
  auto field = [&](const char* key) {
    return rec.contains(key) ? textOf(rec[key], engine::cat("drip.record.", key)) : std::string{};
  };
  r.record.DripPrefabName = field("DripPrefabName");
  r.record.DripBundlePath = checkBundleObject(field("DripBundlePath"), r.record.DripPrefabName,
                                              "drip.record.DripBundlePath",
                                              "drip.record.DripPrefabName", "drip", resolve);
  const std::string songPath = field("SongPath");
  if (songPath.empty()) refuse("drip.record.SongPath", "is empty");
  const fs::path song = resolve.file(songPath, "drip.record.SongPath");
  checkSong(song, "drip.record.SongPath");
  r.record.SongPath = song.string();
  if (j.contains("photos")) r.photos = photoList(j["photos"], "drip.photos", resolve);
  if (j.contains("dripPhotos"))
    r.dripPhotos = photoList(j["dripPhotos"], "drip.dripPhotos", resolve);
  return r;
}

// The main object of an editor bundle (a text style or a sticker), or refused naming `where`.
void checkEditorBundle(const fs::path& path, const char* kind, const std::string& where) {
  // Opens the bundle only to check it and keeps nothing. The request gives no object name for a
  // style or sticker, so the manifest itself must name a main object.
  std::shared_ptr<engine::Bundle> bundle;
  try {
    bundle = engine::Bundle::open(path);
  } catch (const std::exception& e) {
    refuse(where, engine::cat("is not a bundle the core reads: ", e.what()));
  }
  const std::string& actual = bundle->manifest().kind;
  if (actual != kind)
    refuse(where, engine::cat("'", path.string(), "' is a ", actual.empty() ? "kindless" : actual,
                              " bundle, not a ", kind, " bundle"));
  if (bundle->manifest().main.empty())
    refuse(where, engine::cat("'", path.string(), "' has no main object"));
}

// The fallback is for a missing member only. One that is present must be a JSON number: null and
// "5" are refused, unlike in textOf, which takes text and numbers alike.
double numberAt(const json& o, const char* key, double fallback, const std::string& where) {
  if (!o.contains(key)) return fallback;
  if (!o[key].is_number())
    refuse(where + "." + key, engine::cat("must be a number, not ", typeName(o[key])));
  return o[key].get<double>();
}

// A styling message and its argument as the core takes them; a value the core would apply
// differently from what it says (a colour that does not parse, a number that is none) is refused.
void checkStyling(const std::string& method, std::string& arg, const std::string& where,
                  const Resolver& resolve) {
  // The argument is a reference because TextPatten and ChangeTTF name files: for those two it is
  // replaced by the absolute path. The other methods only have it checked, and it goes on as
  // written.
  auto colour = [&](const std::string& c) {
    if (!engine::parseHtmlColor(c))
      refuse(where, engine::cat("'", c,
                                "' is not a colour (#RGB, #RGBA, #RRGGBB, #RRGGBBAA or a "
                                "name such as red)"));
  };
  auto number = [&] {
    if (!engine::parseDouble(arg)) refuse(where, engine::cat("'", arg, "' is not a number"));
  };
  if (method == "OnTextColorChange") {
    // One colour or two joined by ?, such as "red?#00FF00"; each part must parse by itself.
    const std::vector<std::string> parts = engine::split(arg, '?');
    if (parts.size() > 2)
      refuse(where, engine::cat("'", arg, "' has more than two colours joined by ?"));
    for (const auto& p : parts) colour(p);
  } else if (method == "ShadowColor") {
    colour(arg);
  } else if (method == "TextTransparency" || method == "Shadowoffset" ||
             method == "ShadowSoftness" || method == "Zoom" || method == "Rotate" ||
             method == "XPosition" || method == "YPosition") {
    number();
  } else if (method == "LetterSpace") {
    // The range is that of a signed 16-bit number; a fraction is refused, not rounded.
    auto v = engine::parseInt(arg);
    if (!v || *v < -32768 || *v > 32767)
      refuse(where, engine::cat("'", arg, "' is not a whole number from -32768 to 32767"));
  } else if (method == "TextAlignment") {
    if (arg != "left" && arg != "center" && arg != "right")
      refuse(where, engine::cat("'", arg, "' is not left, center or right"));
  } else if (method == "TextBIU") {
    if (arg != "B" && arg != "I" && arg != "U")
      refuse(where, engine::cat("'", arg, "' is not B, I or U"));
  } else if (method == "TextPatten" || method == "ChangeTTF") {
    arg = resolve.file(arg, where).string();
  } else {
    refuse(where, engine::cat("'", method,
                              "' is not a styling message (OnTextColorChange, TextTransparency, "
                              "LetterSpace, TextAlignment, TextBIU, Shadowoffset, ShadowSoftness, "
                              "ShadowColor, TextPatten, ChangeTTF, Zoom, Rotate, XPosition, "
                              "YPosition)"));
  }
}

// Where the fingers put a text or sticker (`x`, `y`, `scale`, `rotation` of `o`): refused, naming
// the field, where the core would stop the fingers short of it on the aspect's editor surface.
TouchPlacement readPlacement(const json& o, const std::string& where, Aspect aspect,
                             double minScale = kStickerMinScale) {
  // Fields left out mean untouched: centred at 0, 0, scale 1, rotation 0. The limits themselves
  // are allowed values.
  TouchPlacement p;
  p.x = numberAt(o, "x", 0, where);
  p.y = numberAt(o, "y", 0, where);
  p.scale = numberAt(o, "scale", 1, where);
  p.rotation = numberAt(o, "rotation", 0, where);
  const AspectInfo& info = aspectInfo(aspect);
  // The reach grows with the editor surface of the chosen aspect, so the same x may pass in a wide
  // aspect and be refused in a narrow one. The aspect must therefore be settled before any
  // placement is read.
  const double maxX = kTouchReach * info.width, maxY = kTouchReach * info.height;
  if (std::abs(p.x) > maxX)
    refuse(where + ".x",
           engine::cat(p.x, " is outside -", maxX, " to ", maxX, " (", info.ratio, " editor)"));
  if (std::abs(p.y) > maxY)
    refuse(where + ".y",
           engine::cat(p.y, " is outside -", maxY, " to ", maxY, " (", info.ratio, " editor)"));
  // Only the lower limit varies: texts and stickers use the default, the user video passes its
  // own.
  if (p.scale < minScale || p.scale > kStickerMaxScale)
    refuse(where + ".scale",
           engine::cat(p.scale, " is outside ", minScale, " to ", kStickerMaxScale));
  if (std::abs(p.rotation) > 180)
    refuse(where + ".rotation", engine::cat(p.rotation, " is outside -180 to 180 degrees"));
  return p;
}

// Fills the optional edits of a template request. It reads out.record.IsVideo and the aspect, so
// it runs only once the record has been checked and its defaults filled in.
void readEdits(const json& doc, const Resolver& resolve, Aspect aspect, RenderRequest& out) {
  if (doc.contains("particleTexts")) {
    const json& p = doc["particleTexts"];
    if (!p.is_object())
      refuse("particleTexts", engine::cat("must be an editable-text record, not ", typeName(p)));
    std::string error;
    // The parsed form is thrown away: this call only checks the record, which is then stored as
    // JSON text.
    if (!parseEditableTextData(p.dump(), &error)) refuse("particleTexts", error);
    out.particleTexts = p.dump();
  }
  if (doc.contains("texts")) {
    const json& list = doc["texts"];
    if (!list.is_array()) refuse("texts", engine::cat("must be an array, not ", typeName(list)));
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = engine::cat("texts[", i, "]");
      const json& t = list[i];
      onlyMembers(t, where, {"style", "text", "messages", "x", "y", "scale", "rotation"});
      if (!t.contains("style") || !t["style"].is_string())
        refuse(where + ".style", "must be the path of a style bundle");
      if (!t.contains("text") || !t["text"].is_string())
        refuse(where + ".text", "must be the overlay's text");
      TextRequest r;
      r.style = resolve.file(t["style"].get<std::string>(), where + ".style");
      // The path is resolved first because the bundle is opened by it; the same order holds for
      // stickers below.
      checkEditorBundle(r.style, "style", where + ".style");
      r.text = t["text"].get<std::string>();
      if (t.contains("messages")) {
        const json& m = t["messages"];
        if (!m.is_array())
          refuse(where + ".messages", engine::cat("must be an array, not ", typeName(m)));
        for (std::size_t k = 0; k < m.size(); ++k) {
          const std::string at = engine::cat(where, ".messages[", k, "]");
          // The array and size tests come first, so the elements are looked at only when there are
          // exactly two.
          if (!m[k].is_array() || m[k].size() != 2 || !m[k][0].is_string() ||
              !(m[k][1].is_string() || m[k][1].is_number()))
            refuse(at, "must be [METHOD, ARGUMENT] (a name, and text or a number)");
          // ["Zoom", 1.5] and ["Zoom", "1.5"] give the same argument, "1.5".
          std::string arg = m[k][1].is_string() ? m[k][1].get<std::string>() : m[k][1].dump();
          const std::string method = m[k][0].get<std::string>();
          // Must come before the message is stored, because it may replace a file argument with
          // its absolute path.
          checkStyling(method, arg, at, resolve);
          r.messages.emplace_back(method, arg);
        }
      }
      r.place = readPlacement(t, where, aspect);
      // The fingers start from where the host put the text; placed both ways, one would undo
      // the other.
      for (const auto& [method, arg] : r.messages) {
        // Null marks a message that does not place the text, such as a colour; it can stand beside
        // any field.
        const char* field = method == "XPosition"   ? "x"
                            : method == "YPosition" ? "y"
                            : method == "Zoom"      ? "scale"
                            : method == "Rotate"    ? "rotation"
                                                    : nullptr;
        // Presence counts, not the value: "x": 0 beside an XPosition message is refused, though 0
        // is also the default.
        if (field && t.contains(field))
          refuse(engine::cat(where, ".", field),
                 engine::cat("places the text by touch, and its messages place it by ", method,
                             ": give one of them"));
      }
      out.texts.push_back(std::move(r));
    }
  }
  if (doc.contains("video")) {
    const json& v = doc["video"];
    if (!v.is_object())
      refuse("video", engine::cat("must be an object {\"x\", \"y\", \"scale\", \"rotation\"}, not ",
                                  typeName(v)));
    // Without a user video there is nothing to move, so the member is refused instead of being
    // ignored.
    if (out.record.IsVideo != "1")
      refuse("video", "moves a user video: it needs template.IsVideo \"1\"");
    onlyMembers(v, "video", {"x", "y", "scale", "rotation"});
    out.video = readPlacement(v, "video", aspect, kVideoMinScale);
  }
  if (doc.contains("stickers")) {
    const json& list = doc["stickers"];
    if (!list.is_array()) refuse("stickers", engine::cat("must be an array, not ", typeName(list)));
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = engine::cat("stickers[", i, "]");
      const json& s = list[i];
      onlyMembers(s, where, {"bundle", "x", "y", "scale", "rotation"});
      if (!s.contains("bundle") || !s["bundle"].is_string())
        refuse(where + ".bundle", "must be the path of a sticker bundle");
      StickerRequest r;
      r.bundle = resolve.file(s["bundle"].get<std::string>(), where + ".bundle");
      checkEditorBundle(r.bundle, "sticker", where + ".bundle");
      r.place = readPlacement(s, where, aspect);
      // Stored in the order of the request, as the texts are.
      out.stickers.push_back(r);
    }
  }
}

}  // namespace

// Joins the fields in the order the request's theme has them, now with the absolute bundle and
// song paths. Orientation and slots are the request's own text.
std::string SlideshowRequest::descriptor() const {
  return engine::cat(bundle, "?", object, "?", song, "?", orientation, "?", slots);
}

// Checks run from the outside in: the document's shape, its member names, which kind it is, then
// the fields. Themes return early; what follows them is for a template only.
RenderRequest readRenderRequest(const std::string& file, const RequestPlaces& places) {
  json doc;
  fs::path base;
  try {
    // Standard input has no folder of its own, so relative paths in such a request count from the
    // working directory; for a file they count from the folder it is in.
    if (file == "-") {
      std::string text((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
      doc = engine::parseJson(text, "request from standard input");
      base = fs::current_path();
    } else {
      doc = engine::readJsonFile(file);  // bounded like every document
      base = fs::absolute(file).parent_path();
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(engine::cat(
        "request ", file == "-" ? std::string("(standard input)") : file, ": ", e.what()));
  }
  // Comes before the loop over the members, which needs an object for its keys.
  if (!doc.is_object()) refuse("", "must be a JSON object {\"template\": {...}}");
  for (const auto& [key, value] : doc.items())
    if (key != "template" && key != "catalogueSong" && key != "videoEffect" && key != "slideshow" &&
        key != "drip" && key != "fastTransition" && key != "particleTexts" && key != "texts" &&
        key != "stickers" && key != "video" && key != "layer" && key != "frame")
      refuse("", engine::cat("has an unknown member \"", key,
                             "\" (template, catalogueSong, videoEffect, slideshow, drip, "
                             "fastTransition, particleTexts, texts, stickers, video, layer, "
                             "frame)"));
  // Refused up front with their own reason; a request without a template could otherwise carry
  // them unnoticed, because the theme readers do not look at them.
  if (!doc.contains("template"))
    for (const char* decoration : {"layer", "frame"})
      if (doc.contains(decoration))
        refuse(decoration, "is for a template: layers and frames go over a template");
  // Each contains counts as 0 or 1. A sum of 0 passes this test and is refused further down, where
  // the template is required.
  const int kinds = doc.contains("template") + doc.contains("slideshow") + doc.contains("drip") +
                    doc.contains("fastTransition");
  if (kinds > 1) refuse("", "names more than one of template, slideshow, drip and fastTransition");
  if (doc.contains("fastTransition")) {
    for (const char* other :
         {"catalogueSong", "videoEffect", "particleTexts", "texts", "stickers", "video"})
      if (doc.contains(other))
        refuse(other, "is for a template; a fast transition has its own song and no texts");
    RenderRequest out;
    // The fast transition is the one theme that takes the aspect option, so it gets the places as
    // well as the resolver.
    out.fastTransition =
        readFastTransition(doc["fastTransition"], places, Resolver(base, places.catalogue));
    return out;
  }
  if (doc.contains("slideshow") || doc.contains("drip")) {
    if (doc.contains("catalogueSong"))
      refuse("catalogueSong", "is for a template's built-in song; themes bring their own");
    if (doc.contains("videoEffect"))
      refuse("videoEffect", "is a video effect over a template's user video, not a theme's");
    // Thrown without refuse because the fault is in the command line, not in the request.
    if (places.aspect)
      throw std::runtime_error(
          "--aspect: a theme has its own layout (a grid theme's variant chooses it)");
    for (const char* edit : {"particleTexts", "texts", "stickers", "video"})
      if (doc.contains(edit)) refuse(edit, "is for a template; a theme has its own texts");
    const Resolver resolve(base, places.catalogue);
    RenderRequest out;
    if (doc.contains("slideshow")) out.slideshow = readSlideshow(doc["slideshow"], resolve);
    if (doc.contains("drip")) out.drip = readDrip(doc["drip"], resolve);
    return out;
  }
  // The theme kinds have returned by now, so a template object is the only thing left that can be
  // meant.
  if (!doc.contains("template") || !doc["template"].is_object())
    refuse("",
           "needs a \"template\" object (a template record), or a \"slideshow\", \"drip\" or "
           "\"fastTransition\"");
  std::string error;
  // Normalising first turns a numeric CurrentSize into text, so the aspect check below sees "1"
  // whether the request wrote 1 or "1".
  json record = normalisedRecord(doc["template"]);
  // The aspect (the option's over the record's) is checked here, to name where it came from.
  if (places.aspect) record["CurrentSize"] = *places.aspect;
  if (auto code = record.find("CurrentSize"); code != record.end() && code->is_string()) {
    const std::string text = code->get<std::string>();
    // Empty is let through here; it becomes "0" once the record is parsed.
    if (!text.empty() && !parseAspect(text))
      refuse("template.CurrentSize",
             engine::cat("'", text, "' is not an aspect code (0, 1, 2, 3)"));
  }
  auto parsed = parseUserData(record.dump(), &error);
  if (!parsed) refuse("template", error);
  RenderRequest out{*parsed, {}, {}};
  UserData& r = out.record;
  // Made once for the whole template, so photos, songs, bundles and edits are looked up in the
  // same two folders.
  const Resolver resolve(base, places.catalogue);

  if (places.aspect) r.CurrentSize = *places.aspect;
  // From here on the aspect is a code and never empty, which the 16:9 test and readEdits rely on.
  if (r.CurrentSize.empty()) r.CurrentSize = "0";
  if (r.CurrentSize != "0" && r.CurrentSize != "1" && r.CurrentSize != "2" && r.CurrentSize != "3")
    refuse("template.CurrentSize",
           engine::cat("'", r.CurrentSize, "' is not an aspect code (0, 1, 2, 3)"));
  checkFlag(r.IsVideo, "template.IsVideo");
  checkFlag(r.IsUserPlusModual, "template.IsUserPlusModual");

  for (std::size_t i = 0; i < r.imagesPath.size(); ++i) {
    const std::string where = engine::cat("template.imagesPath[", i, "]");
    const fs::path photo = resolve.file(r.imagesPath[i], where);
    auto info = engine::ImageDecoder::probeFile(photo);
    if (!info)
      refuse(where, engine::cat(
                        "'", r.imagesPath[i],
                        "' is not a photo the core reads (JPEG, PNG, WebP, HEIC): ", info.error()));
    // Replaced only after the checks, so a refusal quotes the path as the user wrote it.
    r.imagesPath[i] = photo.string();
  }

  // Without a SongPath the two audio times are not looked at.
  if (!r.SongPath.empty()) {
    const fs::path song = resolve.file(r.SongPath, "template.SongPath");
    const double length = checkSong(song, "template.SongPath");
    r.SongPath = song.string();
    const double start = seconds(r.AudioStartTime, "template.AudioStartTime", "seconds");
    const double end = seconds(r.AudioEndTime, "template.AudioEndTime", "seconds");
    if (end <= start)
      refuse("template.AudioEndTime",
             engine::cat(end, " s must be after AudioStartTime (", start, " s)"));
    if (start >= length)
      refuse("template.AudioStartTime",
             engine::cat(start, " s is past the end of the song (", length, " s)"));
    // Against the song's own length, shortened cut or not: a short song is not a long cut's fault.
    if (std::min(end, start + kLongestCutSeconds) > length + 0.05)
      refuse("template.AudioEndTime",
             engine::cat(end, " s is past the end of the song (", length, " s)"));
    // Only a note: AudioEndTime stays as given in the record. The refusals above have already
    // passed, so the shortened cut is known to lie within the song.
    if (end - start > kLongestCutSeconds)
      out.notes.push_back(engine::cat(
          "template.AudioEndTime: the cut from ", start, " s to ", end, " s is ", end - start,
          " s; a template plays at most ", kLongestCutSeconds, " s of a song, so the video is ",
          kLongestCutSeconds, " s (", start, " s to ", start + kLongestCutSeconds, " s)"));
  }

  if (r.IsVideo == "1") {
    if (r.VideoPath.empty()) refuse("template.VideoPath", "is empty but IsVideo is \"1\"");
    const fs::path video = resolve.file(r.VideoPath, "template.VideoPath");
    const engine::MediaProbeResult probe = engine::probeMediaFile(video.string());
    // The probe's info is read only when it succeeded; the message then says whether the file
    // failed to open or merely has no picture.
    if (!probe.ok() || probe.info.kind != "video")
      refuse("template.VideoPath",
             engine::cat("is not a video the core reads: ",
                         probe.ok() ? video.string() + " has no picture" : probe.error));
    r.VideoPath = video.string();
    // The host always sends both positions: a field left out is sent as its default.
    if (r.videoStartPosition.empty()) r.videoStartPosition = "0";
    if (r.videoEndPosition.empty()) r.videoEndPosition = "0";
    const double start =
        seconds(r.videoStartPosition, "template.videoStartPosition", "milliseconds");
    const double end = seconds(r.videoEndPosition, "template.videoEndPosition", "milliseconds");
    if (end <= start)
      refuse("template.videoEndPosition",
             engine::cat(end, " ms must be after videoStartPosition (", start, " ms)"));
    // The range lies in the clip (its last frame may end a frame past the stated length).
    const double length = probe.info.durationSeconds * 1000;
    // At 30 fps the slack is 33.3 ms, so a clip of 10000 ms takes an end of 10033 but not 10040.
    // An unknown rate of 0 gives no slack and avoids a division by zero.
    const double frame = probe.info.frameRate > 0 ? 1000 / probe.info.frameRate : 0;
    if (start >= length)
      refuse("template.videoStartPosition",
             engine::cat(start, " ms is past the end of the video (", length, " ms)"));
    if (end > length + frame)
      refuse("template.videoEndPosition",
             engine::cat(end, " ms is past the end of the video (", length, " ms)"));
  } else if (!r.VideoPath.empty()) {
    // The path is neither resolved nor probed, so a missing file does not stop a photo template.
    // Clearing it keeps the unused path out of the record that is sent.
    out.notes.push_back(
        "template.VideoPath: not used, IsVideo is not \"1\": the template runs on the photos");
    r.VideoPath.clear();
  }

  // The three kinds are independent: any of them may be left out, and each call makes its own
  // bundle path absolute.
  checkTemplate(r, &UserData::ParticleBundlePath, "ParticleBundlePath", &UserData::PrefabName,
                "PrefabName", "particle", resolve);
  checkTemplate(r, &UserData::FilterBundlePath, "FilterBundlePath", &UserData::FilterPrefabName,
                "FilterPrefabName", "filter", resolve);
  checkTemplate(r, &UserData::TransitionBundlePath, "TransitionBundlePath",
                &UserData::TransitionPrefabName, "TransitionPrefabName", "transition", resolve);
  // Templates carry variants for 9:16, 4:5 and 1:1 only: at 16:9 none is switched on, so a photo
  // template records a white sheet and a particle template nothing; refused, not made.
  if (r.CurrentSize == "3") {
    for (auto [bundle, name] :
         {std::pair{&UserData::ParticleBundlePath, &UserData::PrefabName},
          std::pair{&UserData::FilterBundlePath, &UserData::FilterPrefabName},
          std::pair{&UserData::TransitionBundlePath, &UserData::TransitionPrefabName}}) {
      // An unused kind does not count, so 16:9 is refused only when some template bundle is named.
      // The first one found gives the message its name.
      if ((r.*bundle).empty()) continue;
      const std::string why = engine::cat(
          "(16:9): the template '", r.*name,
          "' has no landscape variant; templates have 0 (9:16), 1 (4:5) and 2 (1:1) ones");
      if (places.aspect) throw std::runtime_error("--aspect 3 " + why);
      refuse("template.CurrentSize", "'3' " + why);
    }
  }

  if (doc.contains("videoEffect")) {
    const json& v = doc["videoEffect"];
    if (!v.is_string())
      refuse("videoEffect", engine::cat("must be \"BUNDLE?OBJECT\" text, not ", typeName(v)));
    if (r.IsVideo != "1")
      refuse("videoEffect", "is a video effect over the user video, but IsVideo is not \"1\"");
    const auto parts = engine::split(v.get<std::string>(), '?');
    // Exactly two parts, neither empty: "fx?Glow" passes; "fx", "fx?" and "fx?Glow?1" do not.
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
      refuse("videoEffect", engine::cat("'", v.get<std::string>(),
                                        "' must be a bundle path and an object name joined by ?"));
    // Only the bundle part changes: "fx?Glow" beside a request in /work becomes "/work/fx?Glow".
    // The joined form is kept because it is sent to the core as one message argument.
    out.videoEffect = checkBundleObject(parts[0], parts[1], "videoEffect", "videoEffect",
                                        "videoEffect", resolve) +
                      "?" + parts[1];
  }

  if (doc.contains("catalogueSong")) {
    if (!doc["catalogueSong"].is_string())
      refuse("catalogueSong", engine::cat("must be a path, not ", typeName(doc["catalogueSong"])));
    out.catalogueSong = resolve.file(doc["catalogueSong"].get<std::string>(), "catalogueSong");
    // The length it returns is not needed; the call is made for its refusals.
    checkSong(out.catalogueSong, "catalogueSong");
  }
  if (doc.contains("layer")) {
    const json& v = doc["layer"];
    // The integer test comes first, so get is reached only for a whole number: 2.5, "2" and -1 are
    // all refused.
    if (!v.is_number_integer() || v.get<long long>() < 0)
      refuse("layer", engine::cat("must be a whole number of layer-button presses, 0 or more, not ",
                                  v.dump()));
    // Capped before the narrowing, so a huge count cannot overflow int: 5000 becomes 1000. Each
    // press is later sent as a message of its own, which the cap bounds too.
    out.layer = static_cast<int>(std::min<long long>(v.get<long long>(), 1000));
  }
  if (doc.contains("frame")) {
    const json& v = doc["frame"];
    if (!v.is_string())
      refuse("frame", engine::cat("must be \"BUNDLE?OBJECT\" text, not ", typeName(v)));
    // The same two-part form as videoEffect, but it does not depend on a user video.
    const auto parts = engine::split(v.get<std::string>(), '?');
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
      refuse("frame", engine::cat("'", v.get<std::string>(),
                                  "' must be a bundle path and an object name joined by ?"));
    out.frame =
        checkBundleObject(parts[0], parts[1], "frame", "frame", "frame", resolve) + "?" + parts[1];
  }
  // Comes last because placements need the final aspect and the video edit needs IsVideo. The code
  // has been checked above; the fallback only satisfies the optional.
  readEdits(doc, resolve, parseAspect(r.CurrentSize).value_or(Aspect::Portrait), out);
  return out;
}

}  // namespace orvel::cli
