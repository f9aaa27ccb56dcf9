/*
 * Stores and looks up a material's named values in three separate maps, so one name can hold a
 * colour, a float and a texture at once; setting a name again replaces its value, and looking up a
 * missing one inserts nothing.
 */
#include "engine/gfx/Material.h"

namespace engine {

Material& Material::setColor(std::string_view name, Color value) {
  colors.insert_or_assign(std::string(name), value);
  return *this;
}

Material& Material::setFloat(std::string_view name, float value) {
  floats.insert_or_assign(std::string(name), value);
  return *this;
}

Material& Material::setTexture(std::string_view name, std::shared_ptr<GpuTexture> texture) {
  textures.insert_or_assign(std::string(name), std::move(texture));
  return *this;
}

Color Material::color(std::string_view name, Color fallback) const {
  auto it = colors.find(name);
  return it == colors.end() ? fallback : it->second;
}

float Material::value(std::string_view name, float fallback) const {
  auto it = floats.find(name);
  return it == floats.end() ? fallback : it->second;
}

// The shared null gives a missing name something that outlives the call to refer to.
const std::shared_ptr<GpuTexture>& Material::texture(std::string_view name) const {
  static const std::shared_ptr<GpuTexture> none;
  auto it = textures.find(name);
  return it == textures.end() ? none : it->second;
}

}  // namespace engine
