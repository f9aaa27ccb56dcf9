/*
 * Holds named shader values, reads them from JSON and converts them to the material that draw
 * lists use. fromJson() builds an asset or throws, the lookups return a fallback for names that
 * are not set, and resolve() fetches the GPU textures at draw time.
 */
#include "engine/render/MaterialAsset.h"
#include "engine/doc/FieldJson.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/doc/Json.h"
#include "engine/gfx/GpuContext.h"
#include "engine/render/Texture.h"
#include "engine/scene/Reflect.h"

namespace engine {

Color MaterialAsset::color(std::string_view name, Color fallback) const {
  // The maps compare with std::less<>, so a string_view is looked up without building a
  // std::string.
  auto it = colors.find(name);
  return it == colors.end() ? fallback : it->second;
}

float MaterialAsset::value(std::string_view name, float fallback) const {
  auto it = floats.find(name);
  return it == floats.end() ? fallback : it->second;
}

std::shared_ptr<Texture> MaterialAsset::texture(std::string_view name) const {
  auto it = textures.find(name);
  return it == textures.end() ? nullptr : it->second;
}

// Only the texture pointers are copied, so both materials show the same Texture objects, while
// setting a colour, float or texture entry on one leaves the other alone.
std::shared_ptr<MaterialAsset> MaterialAsset::copy() const {
  auto m = std::make_shared<MaterialAsset>();
  m->shader = shader;
  m->colors = colors;
  m->floats = floats;
  m->textures = textures;
  // The suffix accumulates: a copy of "a.json (copy)" is named "a.json (copy) (copy)".
  m->setPath(path().empty() ? std::string("(copy)") : path() + " (copy)");
  return m;
}

Material MaterialAsset::resolve(GpuContext& context) const {
  Material m;
  m.shader = shader;
  for (auto& [name, c] : colors) m.colors.emplace(name, c);
  for (auto& [name, v] : floats) m.floats.emplace(name, v);
  // A null entry is left out, so the draw-list material has no such name at all.
  for (auto& [name, t] : textures)
    if (t) m.textures.emplace(name, t->gpu(context));
  return m;
}

std::shared_ptr<MaterialAsset> MaterialAsset::fromJson(
    std::string_view text, const std::string& where,
    const std::function<std::shared_ptr<Texture>(const std::string&)>& loadTexture) {
  auto j = parseJson(text, where, {.rejectDuplicateKeys = true});
  if (!j.is_object()) throw std::runtime_error(where + ": a material is a JSON object");
  auto m = std::make_shared<MaterialAsset>();
  // Every key is optional: an empty object gives the default shader with no values.
  for (auto& [key, value] : j.items()) {
    if (key == "shader") {
      auto kind = value.is_string() ? parseShaderKind(value.get<std::string>()) : std::nullopt;
      if (!kind)
        throw std::runtime_error(cat(where, ": shader must be one of ", shaderKindNames()));
      m->shader = *kind;
    } else if (key == "colors" || key == "floats" || key == "textures") {
      if (!value.is_object())
        throw std::runtime_error(cat(where, ": ", key, " is an object of names"));
      for (auto& [name, v] : value.items()) {
        try {
          if (key == "colors") {
            Color c;
            readColor(c, v);
            m->colors.insert_or_assign(name, c);
          } else if (key == "floats") {
            if (!v.is_number()) throw std::runtime_error("expected a number");
            m->floats.insert_or_assign(name, v.get<float>());
          } else {
            if (!v.is_string()) throw std::runtime_error("expected a texture path");
            auto t = loadTexture(v.get<std::string>());
            // A null from the loader is an error here, so a parsed material holds no null
            // textures.
            if (!t)
              throw std::runtime_error("texture '" + v.get<std::string>() +
                                       "' could not be loaded");
            m->textures.insert_or_assign(name, std::move(t));
          }
        } catch (const std::exception& e) {
          // Adds the place to errors from any of the three kinds: with where "ui.json", a string
          // for the float "glow" reports "ui.json: floats.glow: expected a number".
          throw std::runtime_error(cat(where, ": ", key, ".", name, ": ", e.what()));
        }
      }
    } else {
      // Rejecting unknown keys makes a misspelling such as "color" fail at load instead of being
      // dropped silently.
      throw std::runtime_error(
          cat(where, ": unknown key '", key, "' (expected shader, colors, floats, textures)"));
    }
  }
  return m;
}

}  // namespace engine
