// The records the host sends and receives as JSON, keys spelled as the host spells them. Reading
// is forgiving the way the host expects: a missing key reads as empty, an unknown key is
// ignored; text that is not a JSON object is an error for the caller to log, and nothing changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The template record: every value a string except imagesPath.
struct UserData {
  std::vector<std::string> imagesPath;
  std::string ParticleBundlePath, PrefabName;
  std::string FilterBundlePath, FilterPrefabName;
  std::string TransitionBundlePath, TransitionPrefabName;
  std::string IsUserPlusModual;
  std::string SongPath, AudioStartTime, AudioEndTime;
  std::string CurrentSize;
  std::string VideoPath, videoStartPosition, videoEndPosition;
  std::string IsVideo;
};

struct MultipleImagesData {
  std::vector<std::string> ImagesPath;
  std::string TransitionBundlePath, TransitionPrefabName;
};

struct FastTransitionImagesData {
  std::vector<std::string> ImagesPath;
  std::string FastTransitionImageBundlePath, FastTransitionImageBundlePrefabName;
};

struct TextData {
  std::string Bdate, Bmonth;
  std::vector<std::string> data;
};

struct EditableTextData {
  TextData _myTextData_particle;
  TextData _myTextData_Title;
};

// The slideshow text record: the day and month texts ("0" in a new record) and the free texts,
// absent until a theme's texts were collected or edited.
struct moviedetails {
  std::string Bdate = "0", Bmonth = "0";
  std::optional<std::vector<std::string>> data;
};

// The drip record the host starts a drip theme with.
struct SlideShowUserData {
  std::string DripBundlePath, DripPrefabName, SongPath;
};

// Parse: std::nullopt and `error` set when the text is not a JSON object (or too large/deep).
// A key whose value has the wrong type reads as empty, like a missing one. A photo list longer
// than limits::kTemplateMaxPhotos refuses the record, naming the key.
std::optional<UserData> parseUserData(const std::string& json, std::string* error = nullptr);
std::optional<MultipleImagesData> parseMultipleImagesData(const std::string& json,
                                                          std::string* error = nullptr);
std::optional<FastTransitionImagesData> parseFastTransitionImagesData(const std::string& json,
                                                                      std::string* error = nullptr);
std::optional<TextData> parseTextData(const std::string& json, std::string* error = nullptr);
std::optional<EditableTextData> parseEditableTextData(const std::string& json,
                                                      std::string* error = nullptr);

std::optional<moviedetails> parseMoviedetails(const std::string& json,
                                              std::string* error = nullptr);
std::optional<SlideShowUserData> parseSlideShowUserData(const std::string& json,
                                                        std::string* error = nullptr);

std::string toJson(const UserData& r);
std::string toJson(const moviedetails& r);
std::string toJson(const SlideShowUserData& r);
std::string toJson(const MultipleImagesData& r);
std::string toJson(const FastTransitionImagesData& r);
std::string toJson(const TextData& r);
std::string toJson(const EditableTextData& r);

// Host flags: exactly "1" is set and exactly "0" is clear; anything else reads as the other case
// of whichever the reader tests.
inline constexpr std::string_view kFlagSet = "1", kFlagClear = "0";
inline bool isFlagSet(std::string_view flag) { return flag == kFlagSet; }
inline bool isFlagClear(std::string_view flag) { return flag == kFlagClear; }

}  // namespace orvel

namespace Lumo::FastTransition {

// The fast-transition record: the photos in order, the template's bundle file and object, the
// aspect code, and the song as a path or path?start?end (seconds).
struct transitionData {
  std::vector<std::string> Images;
  std::string TransitionPath, TransitionPrefabName;
  std::string Size;
  std::string SoundData;
};

// Read as the other records are (see above), Images bounded like imagesPath.
std::optional<transitionData> parseTransitionData(const std::string& json,
                                                  std::string* error = nullptr);
std::string toJson(const transitionData& r);

}  // namespace Lumo::FastTransition
