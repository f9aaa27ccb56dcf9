/*
 * Binds the particle settings to the field names used in documents and blends gradient colours.
 * Each reflect method pairs a name with a member, so renaming a string cuts off documents that use
 * it, while renaming a member does not. RangeValue brings its own JSON reader and writer because
 * one field takes either a number or a pair.
 */
#include "engine/particles/ParticleModules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/doc/FieldJson.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

void FieldTraits<RangeValue>::describe(FieldType& t) {
  t.readJson = [](void* at, const nlohmann::json& j, ReadContext&) {
    auto& v = *static_cast<RangeValue*>(at);
    if (j.is_number()) {
      v = RangeValue(j.get<float>());
      return;
    }
    // The pair is taken in the order given; [5, 2] still works, since the pick is min + (max -
    // min) * u.
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
      v = RangeValue(j[0].get<float>(), j[1].get<float>());
      return;
    }
    throwFieldError("expected a number or [min, max], got " + jsonTypeName(j));
  };
  t.writeJson = [](const void* at) -> nlohmann::json {
    const auto& v = *static_cast<const RangeValue*>(at);
    // Equal ends are written in the short form, so [3, 3] comes back as 3.
    if (v.min == v.max) return v.max;
    return {v.min, v.max};
  };
}

void GradientKey::reflect(TypeBuilder<GradientKey>& t) {
  t.field("time", &GradientKey::time).field("color", &GradientKey::color);
}

void ColorGradient::reflect(TypeBuilder<ColorGradient>& t) {
  t.field("keys", &ColorGradient::keys);
}

Color ColorGradient::evaluate(float t) const {
  if (keys.empty()) return {};
  // The negated test also sends NaN to the first key.
  if (!(t > keys.front().time)) return keys.front().color;
  if (t >= keys.back().time) return keys.back().color;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const GradientKey& b = keys[i];
    if (t >= b.time) continue;
    const GradientKey& a = keys[i - 1];
    // The key before b is at or before t, so the span is positive: keys at 0.2 and 0.6 with t =
    // 0.3 give 0.1 / 0.4 = 0.25. Two inner keys at one time make a hard step, where the later key
    // counts from that time on.
    const float span = b.time - a.time;
    return span > 0 ? lerp(a.color, b.color, (t - a.time) / span) : b.color;
  }
  return keys.back().color;
}

void MainModule::reflect(TypeBuilder<MainModule>& t) {
  // No limits are set here; the simulation bounds values as it reads them, so a maxParticles of -5
  // counts as 0.
  t.field("duration", &MainModule::duration)
      .field("looping", &MainModule::looping)
      .field("startLifetime", &MainModule::startLifetime)
      .field("startSpeed", &MainModule::startSpeed)
      .field("startSize", &MainModule::startSize)
      .field("startColor", &MainModule::startColor)
      .field("simulationSpeed", &MainModule::simulationSpeed)
      .field("gravityModifier", &MainModule::gravityModifier)
      .field("maxParticles", &MainModule::maxParticles)
      .field("playOnAwake", &MainModule::playOnAwake)
      .field("simulationSpace", &MainModule::simulationSpace);
}

void Burst::reflect(TypeBuilder<Burst>& t) {
  t.field("time", &Burst::time)
      .field("count", &Burst::count)
      .field("cycles", &Burst::cycles)
      .field("interval", &Burst::interval);
}

void EmissionModule::reflect(TypeBuilder<EmissionModule>& t) {
  t.field("enabled", &EmissionModule::enabled)
      .field("rateOverTime", &EmissionModule::rateOverTime)
      .field("bursts", &EmissionModule::bursts);
}

void ShapeModule::reflect(TypeBuilder<ShapeModule>& t) {
  t.field("enabled", &ShapeModule::enabled)
      .field("shape", &ShapeModule::shape)
      .field("angle", &ShapeModule::angle)
      .field("radius", &ShapeModule::radius)
      .field("arc", &ShapeModule::arc)
      .field("boxSize", &ShapeModule::boxSize);
}

void NoiseModule::reflect(TypeBuilder<NoiseModule>& t) {
  // Shared and per-axis strengths are stored side by side, so switching separateAxes loses
  // neither.
  t.field("enabled", &NoiseModule::enabled)
      .field("separateAxes", &NoiseModule::separateAxes)
      .field("strength", &NoiseModule::strength)
      .field("strengthX", &NoiseModule::strengthX)
      .field("strengthY", &NoiseModule::strengthY)
      .field("strengthZ", &NoiseModule::strengthZ)
      .field("frequency", &NoiseModule::frequency)
      .field("scrollSpeed", &NoiseModule::scrollSpeed);
}

void SizeOverLifetimeModule::reflect(TypeBuilder<SizeOverLifetimeModule>& t) {
  t.field("enabled", &SizeOverLifetimeModule::enabled)
      .field("separateAxes", &SizeOverLifetimeModule::separateAxes)
      .field("size", &SizeOverLifetimeModule::size)
      .field("x", &SizeOverLifetimeModule::x)
      .field("y", &SizeOverLifetimeModule::y)
      .field("z", &SizeOverLifetimeModule::z);
}

void ColorOverLifetimeModule::reflect(TypeBuilder<ColorOverLifetimeModule>& t) {
  t.field("enabled", &ColorOverLifetimeModule::enabled)
      .field("color", &ColorOverLifetimeModule::color);
}

void ParticleRendererModule::reflect(TypeBuilder<ParticleRendererModule>& t) {
  // A maxParticleSize of 0 or less turns the upper bound off.
  t.field("minParticleSize", &ParticleRendererModule::minParticleSize)
      .field("maxParticleSize", &ParticleRendererModule::maxParticleSize);
}

}  // namespace engine
