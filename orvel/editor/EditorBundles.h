// Reading the main template object of a text-style or sticker bundle file, for the editors.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Routine.h"

namespace engine {
class Bundle;
class TemplateObject;
}  // namespace engine

namespace sticker::EditText {

struct BundleMain {
  std::shared_ptr<engine::Bundle> bundle;          // null when the file could not be read
  std::shared_ptr<engine::TemplateObject> object;  // null when there is no main object
  std::string error;                               // why nothing came
};

// Opens the file at `path` and loads its main object (an already open `bundle` skips the read);
// the result is in *out when the routine ends. A failure is logged with "WWW download had an
// error:" and the reason.
engine::Routine loadBundleMain(std::string path, std::shared_ptr<engine::Bundle> bundle,
                               BundleMain* out);

}  // namespace sticker::EditText
