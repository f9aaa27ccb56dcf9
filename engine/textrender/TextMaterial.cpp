/*
 * Reads the settings of a text's look from JSON and turns them into shader parameters. Parsing
 * checks key names, value types and one wide numeric limit; the narrower ranges are applied in
 * resolve, on the way to the shader, so values set from code are clamped too and the stored fields
 * stay as given. Each resolve call returns a fresh Material for one pass and changes nothing in
 * the TextMaterial.
 */
#include "engine/textrender/TextMaterial.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/doc/Json.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// The finite test must come first, because std::clamp hands a NaN straight back. Infinity also
// becomes 0, not the nearer bound.
float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float clampSigned(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// Pixels and field only: a NaN or infinite channel would poison every blend it touches.
Color sane(Color c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

}  // namespace

std::shared_ptr<TextMaterial> TextMaterial::copy() const {
  // The copy constructor carries the fields, so a new one needs no line here; only the path is
  // then replaced.
  auto m = std::make_shared<TextMaterial>(*this);
  m->setPath(path().empty() ? std::string("copy") : cat(path(), " (copy)"));
  return m;
}

// underlayOn and underlayOffset are not read here: whether the underlay pass is drawn, and how far
// it is shifted, is up to the caller.
Material TextMaterial::resolve(RenderContext& ctx, bool underlayPass, Vec2 boxMin, Vec2 boxMax,
                               const Mat4& listToLocal) const {
  Material m;
  m.shader = ShaderKind::SdfText;
  m.setFloat("sdfPass", underlayPass ? 1.0f : 0.0f);
  m.setColor("faceColor", sane(faceColor));
  m.setFloat("faceDilate", clampSigned(faceDilate));
  m.setColor("outlineColor", sane(outlineColor));
  m.setFloat("outlineWidth", clamp01(outlineWidth));
  m.setFloat("outlineSoftness", clamp01(outlineSoftness));
  m.setColor("underlayColor", sane(underlayColor));
  m.setFloat("underlayDilate", clampSigned(underlayDilate));
  m.setFloat("underlaySoftness", clamp01(underlaySoftness));
  m.setFloat("glowOn", glowOn ? 1.0f : 0.0f);
  m.setColor("glowColor", sane(glowColor));
  m.setFloat("glowOffset", clampSigned(glowOffset));
  m.setFloat("glowInner", clamp01(glowInner));
  m.setFloat("glowOuter", clamp01(glowOuter));
  // The lower bound keeps the exponent above zero; a value that is not finite falls back to 1, the
  // field's default.
  m.setFloat("glowPower", std::isfinite(glowPower) ? std::clamp(glowPower, 0.01f, 64.0f) : 1.0f);

  // Without a picture the map is left out, so texts of one look share one list material.
  if (!faceTexture) return m;
  // u = offset + tiling * (x - minX) / width, v likewise from the box's top (v = 0 at the top
  // of a picture), with x, y the local position reached through listToLocal.
  const float w = std::max(boxMax.x - boxMin.x, 1e-6f), h = std::max(boxMax.y - boxMin.y, 1e-6f);
  // Tiling per local unit. The 1e-6 floor above keeps an empty box, such as that of a text without
  // glyphs, from dividing by zero.
  const float su = faceTextureTiling.x / w, sv = faceTextureTiling.y / h;
  auto row = [&](int r) {
    return Vec4{listToLocal.at(r, 0), listToLocal.at(r, 1), listToLocal.at(r, 2),
                listToLocal.at(r, 3)};
  };
  const Vec4 rx = row(0), ry = row(1);
  // The map is folded into four coefficients, to be dotted with (x, y, z, 1) of a list position.
  // With an identity matrix, a box from x 10 to 110, tiling 2 and no offset, su is 0.02 and the
  // constant -0.2, so u runs from 0 to 2.
  const Color mapU{su * rx.x, su * rx.y, su * rx.z,
                   su * rx.w + faceTextureOffset.x - su * boxMin.x};
  // The signs are flipped because local y points up while v grows downwards. For a box from y 0 to
  // 50 with tiling 1, sv is 0.02 and the constant 1: y = 50 gives v = 0 and y = 0 gives v = 1.
  const Color mapV{-sv * ry.x, -sv * ry.y, -sv * ry.z,
                   -sv * ry.w + faceTextureOffset.y + sv * boxMax.y};
  m.setColor("faceMapU", mapU);
  m.setColor("faceMapV", mapV);
  m.setTexture("faceTexture", ctx.texture(faceTexture.get()));
  return m;
}

std::shared_ptr<TextMaterial> TextMaterial::fromJson(
    std::string_view text, const std::string& where,
    const std::function<std::shared_ptr<Texture>(const std::string&)>& loadTexture) {
  const nlohmann::json j = parseJson(text, where);
  if (!j.is_object()) throw std::runtime_error(where + ": a text material is a JSON object");
  auto m = std::make_shared<TextMaterial>();
  // The tables pair a key with a pointer to member, so a new setting of these kinds needs one row
  // to be parsed and to appear in the unknown-key message. It reaches the shader only if resolve
  // passes it on too.
  struct FloatKey {
    std::string_view name;
    float TextMaterial::*field;
  };
  static constexpr FloatKey kFloats[] = {{"faceDilate", &TextMaterial::faceDilate},
                                         {"outlineWidth", &TextMaterial::outlineWidth},
                                         {"outlineSoftness", &TextMaterial::outlineSoftness},
                                         {"underlayDilate", &TextMaterial::underlayDilate},
                                         {"underlaySoftness", &TextMaterial::underlaySoftness},
                                         {"glowOffset", &TextMaterial::glowOffset},
                                         {"glowInner", &TextMaterial::glowInner},
                                         {"glowOuter", &TextMaterial::glowOuter},
                                         {"glowPower", &TextMaterial::glowPower}};
  struct ColorKey {
    std::string_view name;
    Color TextMaterial::*field;
  };
  static constexpr ColorKey kColors[] = {{"faceColor", &TextMaterial::faceColor},
                                         {"outlineColor", &TextMaterial::outlineColor},
                                         {"underlayColor", &TextMaterial::underlayColor},
                                         {"glowColor", &TextMaterial::glowColor}};
  struct VecKey {
    std::string_view name;
    Vec2 TextMaterial::*field;
  };
  static constexpr VecKey kVecs[] = {{"faceTextureTiling", &TextMaterial::faceTextureTiling},
                                     {"faceTextureOffset", &TextMaterial::faceTextureOffset},
                                     {"underlayOffset", &TextMaterial::underlayOffset}};
  auto number = [&](const std::string& key, const nlohmann::json& v) {
    if (!v.is_number()) throw std::runtime_error(cat(where, ": ", key, " must be a number"));
    // Checked as a double, before narrowing, so the cast to float cannot overflow. An outlineWidth
    // of 5 is accepted here and clamped to 1 in resolve.
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1e6)
      throw std::runtime_error(cat(where, ": ", key, " is out of range"));
    return static_cast<float>(d);
  };
  auto numbers = [&](const std::string& key, const nlohmann::json& v, std::size_t n, float* out) {
    if (!v.is_array() || v.size() != n)
      throw std::runtime_error(cat(where, ": ", key, " must be a list of ", n, " numbers"));
    for (std::size_t i = 0; i < n; ++i) out[i] = number(key, v[i]);
  };
  // Keys left out keep the defaults of the new material. Any error throws while it is still local,
  // so no half-read material gets out.
  for (const auto& [key, v] : j.items()) {
    bool known = false;
    for (const FloatKey& k : kFloats)
      if (k.name == key) m.get()->*k.field = number(key, v), known = true;
    for (const ColorKey& k : kColors)
      if (k.name == key) {
        // Exactly four entries are required, alpha included; a bad entry is reported under the
        // colour's key, without its position.
        float c[4];
        numbers(key, v, 4, c);
        m.get()->*k.field = Color{c[0], c[1], c[2], c[3]};
        known = true;
      }
    for (const VecKey& k : kVecs)
      if (k.name == key) {
        float c[2];
        numbers(key, v, 2, c);
        m.get()->*k.field = Vec2{c[0], c[1]};
        known = true;
      }
    if (key == "underlayOn" || key == "glowOn") {
      if (!v.is_boolean())
        throw std::runtime_error(cat(where, ": ", key, " must be true or false"));
      (key == "underlayOn" ? m->underlayOn : m->glowOn) = v.get<bool>();
      known = true;
    } else if (key == "faceTexture") {
      if (!v.is_string()) throw std::runtime_error(cat(where, ": faceTexture must be a path"));
      // A null result counts as an error, so a wrong path does not pass for a plain face.
      // Exceptions from the loader go through unchanged.
      m->faceTexture = loadTexture(v.get<std::string>());
      if (!m->faceTexture)
        throw std::runtime_error(
            cat(where, ": faceTexture '", v.get<std::string>(), "' is not a texture"));
      known = true;
    }
    if (!known) {
      std::string names;
      for (const FloatKey& k : kFloats) names += cat(k.name, ", ");
      for (const ColorKey& k : kColors) names += cat(k.name, ", ");
      for (const VecKey& k : kVecs) names += cat(k.name, ", ");
      // The last three names are written by hand because they are in none of the tables; a key
      // handled outside the tables must be added here as well.
      throw std::runtime_error(cat(where, ": unknown key '", key, "' (expected one of ", names,
                                   "underlayOn, glowOn, faceTexture)"));
    }
  }
  return m;
}

}  // namespace engine
