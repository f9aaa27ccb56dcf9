// The settings of a particle system, one record per module as documents and the product set
// them: main, emission, shape, noise, size over lifetime, colour over lifetime and renderer.
// Plain data: the simulation reads them every step, so a change takes effect at the next one.
#pragma once

#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

// A start value: one constant, or a random pick between two constants for each particle.
// Documents give a number or [min, max].
struct RangeValue {
  float min = 0, max = 0;
  RangeValue() = default;
  RangeValue(float v) : min(v), max(v) {}
  RangeValue(float lo, float hi) : min(lo), max(hi) {}
  float constant() const { return max; }
  friend bool operator==(const RangeValue&, const RangeValue&) = default;
};

template <>
struct FieldTraits<RangeValue> {
  static void describe(FieldType& t);
};

// Colours over a 0..1 span, blended linearly between keys and held beyond the ends.
struct GradientKey {
  float time = 0;
  Color color;
  static void reflect(TypeBuilder<GradientKey>& t);
};

struct ColorGradient {
  std::vector<GradientKey> keys;  // in time order; empty = white
  Color evaluate(float t) const;
  static void reflect(TypeBuilder<ColorGradient>& t);
};

enum class SimulationSpace { Local, World };
enum class ShapeType { Cone, Sphere, Circle, Box, Edge };

template <>
struct EnumNames<SimulationSpace> {
  static constexpr std::pair<SimulationSpace, std::string_view> values[] = {
      {SimulationSpace::Local, "Local"}, {SimulationSpace::World, "World"}};
};
template <>
struct EnumNames<ShapeType> {
  static constexpr std::pair<ShapeType, std::string_view> values[] = {{ShapeType::Cone, "Cone"},
                                                                      {ShapeType::Sphere, "Sphere"},
                                                                      {ShapeType::Circle, "Circle"},
                                                                      {ShapeType::Box, "Box"},
                                                                      {ShapeType::Edge, "Edge"}};
};

struct MainModule {
  float duration = 5;  // seconds of one emission cycle
  bool looping = true;
  RangeValue startLifetime{5};  // seconds
  RangeValue startSpeed{5};     // units per second along the shape's direction
  RangeValue startSize{1};      // units
  Color startColor;
  float simulationSpeed = 1;  // multiplies the frame time; 0 freezes the system
  float gravityModifier = 0;  // times 9.81 units/s^2 downwards
  int maxParticles = 1000;    // clamped to 0..limits::kParticleMaxParticles
  bool playOnAwake = true;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  static void reflect(TypeBuilder<MainModule>& t);
};

struct Burst {
  float time = 0;  // seconds into the cycle
  int count = 30;
  int cycles = 1;          // how many times, `interval` apart
  float interval = 0.01f;  // seconds
  static void reflect(TypeBuilder<Burst>& t);
};

struct EmissionModule {
  bool enabled = true;
  float rateOverTime = 10;  // particles per second of simulated time
  std::vector<Burst> bursts;
  static void reflect(TypeBuilder<EmissionModule>& t);
};

// Where particles start and which way they go, in the system's local space:
//   Cone: from a disc of `radius` in the xy plane, spreading up to `angle` degrees around +z.
//   Sphere: inside a sphere of `radius`, outwards.  Circle: inside a disc in the xy plane, out
//   along the radius, over `arc` degrees.  Box: inside `boxSize` around the centre, along +z.
//   Edge: on the x axis from -radius to +radius, along +y.
struct ShapeModule {
  bool enabled = true;
  ShapeType shape = ShapeType::Cone;
  float angle = 25;  // degrees, cone
  float radius = 1;
  float arc = 360;  // degrees, circle
  Vec3 boxSize{1, 1, 1};
  static void reflect(TypeBuilder<ShapeModule>& t);
};

// Moves particles along a smooth random field. Without separate axes every axis uses
// `strength`; with them each axis its own.
struct NoiseModule {
  bool enabled = false;
  bool separateAxes = false;
  float strength = 1;  // units per second
  float strengthX = 1, strengthY = 1, strengthZ = 1;
  float frequency = 0.5f;  // field features per unit
  float scrollSpeed = 0;   // how fast the field changes, per second
  Vec3 axisStrength() const { return {strengthX, strengthY, strengthZ}; }
  void setAxisStrength(Vec3 s) { strengthX = s.x, strengthY = s.y, strengthZ = s.z; }
  static void reflect(TypeBuilder<NoiseModule>& t);
};

// A particle's size is its start size x `size` at its normalised age x the axis multiplier.
// Without separate axes, x's multiplier scales every axis.
struct SizeOverLifetimeModule {
  bool enabled = false;
  bool separateAxes = false;
  AnimationCurve size = AnimationCurve::constant(1);
  float x = 1, y = 1, z = 1;  // multipliers
  static void reflect(TypeBuilder<SizeOverLifetimeModule>& t);
};

struct ColorOverLifetimeModule {
  bool enabled = false;
  ColorGradient color;  // multiplies the start colour at the normalised age
  static void reflect(TypeBuilder<ColorOverLifetimeModule>& t);
};

// Billboards facing the camera. Sizes on screen are kept between the two bounds, as fractions
// of the viewport's height.
struct ParticleRendererModule {
  float minParticleSize = 0;
  float maxParticleSize = 0.5f;
  static void reflect(TypeBuilder<ParticleRendererModule>& t);
};

}  // namespace engine
