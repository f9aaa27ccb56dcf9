// What the synchronizers share: clamped blending, their equality rule, and the one beat routine
// every member runs on its own property. Private to the audio library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "orvel/audio/SoundSyncer.h"

namespace orvel::sync {

// a + (b - a) * t with t clamped to 0..1; exactly b from t = 1 (a NaN t counts as 0).
inline float ease(float a, float b, float t) {
  if (!(t > 0)) return a;
  if (t >= 1) return b;
  return a + (b - a) * t;
}
inline engine::Vec2 ease(engine::Vec2 a, engine::Vec2 b, float t) {
  return {ease(a.x, b.x, t), ease(a.y, b.y, t)};
}
inline engine::Vec3 ease(engine::Vec3 a, engine::Vec3 b, float t) {
  return {ease(a.x, b.x, t), ease(a.y, b.y, t), ease(a.z, b.z, t)};
}
inline engine::Color ease(engine::Color a, engine::Color b, float t) {
  return {ease(a.r, b.r, t), ease(a.g, b.g, t), ease(a.b, b.b, t), ease(a.a, b.a, t)};
}

// Floats are equal only when identical; vectors and colours when the squared distance is below
// 1e-10.
inline bool same(float a, float b) { return a == b; }
inline bool same(engine::Vec2 a, engine::Vec2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < 1e-10f;
}
inline bool same(engine::Vec3 a, engine::Vec3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz < 1e-10f;
}
inline bool same(engine::Color a, engine::Color b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// Throws the failure of a step whose driven component is missing (the caller's guard logs it).
[[noreturn]] inline void missing(const engine::Component& c, std::string_view what) {
  throw std::runtime_error("'" + c.object().name() + "' has no " + std::string(what));
}

// The component of type T on the synchronizer's object, or the failure naming it.
template <typename T>
T& need(const engine::Component& c, std::string_view what) {
  T* t = c.getComponent<T>();
  if (!t) missing(c, what);
  return *t;
}

// The rest easing of one frame: the property moves restSmoothTime * frame time of the way to
// `rest`. `Access` reads and writes the property: `Value get(SoundSyncer&) const` and
// `void set(SoundSyncer&, Value) const`, each throwing through `missing` when the component is
// not there.
template <typename Value, typename Access>
void easeToRest(SoundSyncer& s, const Access& access, Value rest) {
  access.set(s, ease(access.get(s), rest, s.restSmoothTime * s.frameTime()));
}

// The beat routine of the family: from the property's value at the start to `target` over
// timeToBeat, one step per frame; the first step leaves the property where it is, the last one
// (at or past timeToBeat) puts it exactly on the target, and the frame after that the beat flag
// clears (unless `finish` is false: then it is one step of a longer routine). A missing
// component ends the routine (logged) with the flag cleared.
template <typename Value, typename Access>
engine::Routine moveToTarget(SoundSyncer* s, Access access, Value target, bool finish = true) {
  Value cur{};
  try {
    cur = access.get(*s);
  } catch (...) {
    s->m_isBeat = false;
    throw;
  }
  const Value start = cur;
  float elapsed = 0;
  while (!same(cur, target)) {
    cur = ease(start, target, elapsed / s->timeToBeat);
    elapsed += s->frameTime();
    try {
      access.set(*s, cur);
    } catch (...) {
      s->m_isBeat = false;
      throw;
    }
    co_await engine::nextFrame();
  }
  if (finish) s->m_isBeat = false;
}

// A random seed for one synchronizer: its own seed mixed with its object's name, so objects with
// the default seed do not move in step, while a run still repeats exactly.
inline std::uint32_t seedFor(const engine::Component& c, std::uint32_t seed) {
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : c.object().name()) h = (h ^ ch) * 16777619u;
  return seed ^ h;
}

// A routine that only ends the beat: for beats with nothing to move over time.
inline engine::Routine endBeat(SoundSyncer* s) {
  s->m_isBeat = false;
  co_return;
}

// Runs a frame step under the synchronizers' guard: a failure (a driven component missing) is
// logged and ends this frame's step only.
template <typename F>
void frameStep(std::string_view what, F&& step) {
  engine::guarded(what, std::forward<F>(step));
}

}  // namespace orvel::sync
