// The render request of `orvel render` (docs/render-request.md): a template record exactly as the
// host sends it, plus the file of the built-in song. Read strictly: whatever would make a
// different video than the one asked for is refused naming the member or field, or accepted with
// a one-line note that says what is done instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvel/core/HostRecords.h"

namespace orvel::cli {

// A photo slideshow or grid theme: the photos, the theme descriptor's five fields, and what the
// user may change after the theme is up.
struct SlideshowRequest {
  std::vector<std::string> photos;                       // absolute
  std::string bundle, object, song, orientation, slots;  // bundle and song absolute
  std::optional<std::string> variant;                    // "0".."5"
  std::optional<moviedetails> texts;
  std::string descriptor() const;
};

// A drip theme: its record as the host sends it (paths absolute), its photos and drip originals.
struct DripRequest {
  SlideShowUserData record;
  std::vector<std::string> photos, dripPhotos;
};

// Where fingers put an overlay: dragged from the middle of the editor to (x, y) in editor units
// (a pixel of the composition at 720 lines, y up, from the middle), then pinched to `scale` and
// turned by `rotation` degrees (counter-clockwise). The defaults touch nothing.
struct TouchPlacement {
  double x = 0, y = 0, scale = 1, rotation = 0;
};

// A text overlay: added from a style bundle, given its text, styled by the host's messages to
// LoadText in order (method, argument as the host sends it), then placed by touch.
struct TextRequest {
  std::filesystem::path style;
  std::string text;
  std::vector<std::pair<std::string, std::string>> messages;
  TouchPlacement place;
};

// A sticker, placed by touch.
struct StickerRequest {
  std::filesystem::path bundle;
  TouchPlacement place;
};

struct RenderRequest {
  UserData record;                            // paths absolute, numbers as the host's decimal text
  std::optional<SlideshowRequest> slideshow;  // instead of the template record
  std::optional<DripRequest> drip;            // instead of the template record
  // A fast-transition theme instead of the template record (paths absolute).
  std::optional<Lumo::FastTransition::transitionData> fastTransition;
  std::filesystem::path catalogueSong;  // optional: the file of the built-in song
  // Optional: "bundle path?object name" of a video effect over the user video (the bundle's path
  // absolute), sent as the app sends it, with LoadVideoEffect after the template record.
  std::string videoEffect;
  // Optional: presses of the layer button (the layer shown is the press count modulo the
  // number of layer pictures, 0 being none), and "bundle path?object name" of a frame (the
  // bundle's path absolute), sent as the app sends them once the template is asked for.
  int layer = 0;
  std::string frame;
  std::vector<std::string> notes;  // what was done instead of what was asked, one line each
  std::string particleTexts;       // the editable-text record for EditText; "" for none
  std::vector<TextRequest> texts;
  std::vector<StickerRequest> stickers;
  TouchPlacement video;  // the user video moved by the fingers (IsVideo "1")
};

struct RequestPlaces {
  // Relative paths are looked up beside the request (the current folder for standard input),
  // then in the app's catalogue.
  std::filesystem::path catalogue;
  std::optional<std::string> aspect;  // --aspect, replacing the record's CurrentSize
};

// `file` "-" reads standard input. Throws std::runtime_error starting with "request" and naming
// the member or field at fault.
RenderRequest readRenderRequest(const std::string& file, const RequestPlaces& places);

// How far the fingers can pinch a text or sticker; how far they can take one is 0.45 of the
// aspect's size each way from the middle (324 x 576 in portrait).
constexpr double kStickerMinScale = 0.5, kStickerMaxScale = 3.5, kVideoMinScale = 0.2;
constexpr double kTouchReach = 0.45;

// The longest song cut a template plays, seconds.
constexpr double kLongestCutSeconds = 30;

}  // namespace orvel::cli
