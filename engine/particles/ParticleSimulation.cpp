/*
 * Simulates a particle system on the CPU and draws it as camera-facing quads. play() seeds the
 * random stream and resets the clocks; step() first ages and moves the living particles, then
 * emits new ones for the stretch of the cycle it covers; buildBillboards() reads the particles
 * without changing them. Settings come in with each call, while particles, random state and clocks
 * stay between calls. The random picks share one stream, so adding, dropping or reordering a draw
 * changes the particles that follow.
 */
#include "engine/particles/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Limits.h"

namespace engine {

namespace {

constexpr double kEpsilon = 1e-9;  // keeps sums of equal frame steps from falling short of a whole

// Spreads the seed over 64 bits, so neighbouring seeds such as 1 and 2 start from unrelated
// states.
std::uint64_t splitmix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t salt) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(y) * 0xD8163841u ^
                    static_cast<std::uint32_t>(z) * 0xCB1AB31Fu ^ salt * 0x9E3779B1u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// The top 24 bits fit a float exactly: 0 gives -1, 8388608 gives 0, and 1 is not reached.
float lattice(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t salt) {
  return static_cast<float>(hash3(x, y, z, salt) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

float smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Smooth value noise in -1..1: one independent field per salt.
float valueNoise(Vec3 p, std::uint32_t salt) {
  // floor, not a cast, so negative points land in the right cell: -0.3 is cell -1, fraction 0.7.
  const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  const auto x = static_cast<std::int32_t>(fx), y = static_cast<std::int32_t>(fy),
             z = static_cast<std::int32_t>(fz);
  const float u = smooth(p.x - fx), v = smooth(p.y - fy), w = smooth(p.z - fz);
  auto row = [&](std::int32_t yy, std::int32_t zz) {
    return lerp(lattice(x, yy, zz, salt), lattice(x + 1, yy, zz, salt), u);
  };
  return lerp(lerp(row(y, z), row(y + 1, z), v), lerp(row(y, z + 1), row(y + 1, z + 1), v), w);
}

std::size_t capacityOf(const ParticleSettings& s) {
  return static_cast<std::size_t>(std::clamp<long long>(
      s.main.maxParticles, 0, static_cast<long long>(limits::kParticleMaxParticles)));
}

// Emissions of one burst whose times fall in [from, to) of a cycle.
long long burstCount(const Burst& b, double from, double to) {
  if (b.count <= 0 || b.cycles <= 0) return 0;
  // Without an interval all cycles fall on one moment: count 30 with 3 cycles gives 90 at once.
  if (!(b.interval > 0))
    return b.time >= from && b.time < to ? static_cast<long long>(b.count) * b.cycles : 0;
  // Cycle k falls at time + k * interval; lo is the first k at or after from, hi the last before
  // to. With time 0, interval 0.5, 4 cycles, count 10 and [0.5, 1.5), lo = 1 and hi = 2, so 20
  // particles.
  const double lo = std::max(0.0, std::ceil((from - b.time) / b.interval - kEpsilon));
  const double hi = std::min(static_cast<double>(b.cycles) - 1,
                             std::ceil((to - b.time) / b.interval - kEpsilon) - 1);
  return hi >= lo ? static_cast<long long>(hi - lo + 1) * b.count : 0;
}

}  // namespace

float ParticleSimulation::random01() {
  // PCG32 (XSH RR): the same stream on every compiler and standard library.
  const std::uint64_t old = rng_;
  rng_ = old * 6364136223846793005ull + 1442695040888963407ull;
  const auto xs = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<std::uint32_t>(old >> 59);
  // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
  const std::uint32_t r = (xs >> rot) | (xs << ((32 - rot) & 31));
  return static_cast<float>(r >> 8) * (1.0f / 16777216.0f);
}

float ParticleSimulation::range(const RangeValue& v) {
  // Drawn even when both ends are equal, so turning a constant into a range does not shift later
  // picks.
  const float u = random01();
  return v.min + (v.max - v.min) * u;
}

void ParticleSimulation::play(std::uint32_t seed) {
  // Living particles are kept; only the stream, clocks and counters start over.
  rng_ = splitmix(seed);
  cycleTime_ = 0;
  totalTime_ = 0;
  rateEmitted_ = 0;
  emitted_ = 0;
  playing_ = true;
  emitting_ = true;
}

void ParticleSimulation::emit(const ParticleSettings& s, int count, const Mat4& emitterToWorld) {
  if (count > 0) spawn(s, count, emitterToWorld);
}

void ParticleSimulation::spawn(const ParticleSettings& s, int count, const Mat4& m) {
  const std::size_t cap = capacityOf(s);
  if (particles_.size() >= cap) return;
  count = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(count), cap - particles_.size()));
  if (particles_.capacity() < cap)
    particles_.reserve(std::min(cap, particles_.size() + 4096 + count));
  const ShapeModule& sh = s.shape;
  const bool world = s.main.simulationSpace == SimulationSpace::World;
  for (int i = 0; i < count; ++i) {
    Vec3 pos{}, dir{0, 0, 1};
    // All three are drawn for every shape, so changing the shape leaves speeds, lifetimes and
    // sizes as they were for the same seed.
    const float u1 = random01(), u2 = random01(), u3 = random01();
    if (sh.enabled) {
      switch (sh.shape) {
        case ShapeType::Cone: {
          // The root spreads points evenly over the disc's area: u1 = 0.25 gives half the radius.
          // The same r scales the tilt, from straight ahead at the centre to the full angle at the
          // rim.
          const float r = std::sqrt(u1), phi = 2 * kPi * u2;
          const float theta = std::clamp(sh.angle, 0.0f, 90.0f) * kDegToRad * r;
          pos = {sh.radius * r * std::cos(phi), sh.radius * r * std::sin(phi), 0};
          dir = {std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
          break;
        }
        case ShapeType::Sphere: {
          const float z = 2 * u1 - 1, phi = 2 * kPi * u2, rr = std::sqrt(std::max(0.0f, 1 - z * z));
          dir = {rr * std::cos(phi), rr * std::sin(phi), z};
          // The cube root does the same for volume: u3 = 0.125 gives half the radius.
          pos = dir * (sh.radius * std::cbrt(u3));
          break;
        }
        case ShapeType::Circle: {
          const float phi = sh.arc * kDegToRad * u1;
          dir = {std::cos(phi), std::sin(phi), 0};
          pos = dir * (sh.radius * std::sqrt(u2));
          break;
        }
        case ShapeType::Box:
          pos = {(u1 - 0.5f) * sh.boxSize.x, (u2 - 0.5f) * sh.boxSize.y,
                 (u3 - 0.5f) * sh.boxSize.z};
          break;
        case ShapeType::Edge:
          pos = {(2 * u1 - 1) * sh.radius, 0, 0};
          dir = {0, 1, 0};
          break;
      }
    }
    Particle p;
    const float speed = range(s.main.startSpeed);
    if (world) {
      pos = m.transformPoint(pos);
      dir = m.transformVector(dir);
      // Normalised so that the emitter's scale does not change the speed.
      if (const float len = dir.length(); len > 0) dir = dir * (1 / len);
    }
    p.position = pos;
    p.velocity = dir * speed;
    p.lifetime = range(s.main.startLifetime);
    p.startSize = range(s.main.startSize);
    p.startColor = s.main.startColor;
    particles_.push_back(p);
    ++emitted_;
  }
}

void ParticleSimulation::step(const ParticleSettings& s, double dt, const Mat4& m) {
  if (!playing_) return;
  const double d = dt * std::max(0.0f, s.main.simulationSpeed);
  if (!(d > 0)) return;
  const float df = static_cast<float>(d);

  // Existing particles age and move first; those emitted now start from their spawn point.
  Vec3 gravity{0, -9.81f * s.main.gravityModifier, 0};
  // Gravity points down in the world, so for local particles it is turned into the emitter's
  // space; a tilted emitter still drops them straight down.
  if (s.main.simulationSpace == SimulationSpace::Local && gravity.y != 0)
    gravity = m.inverse().transformVector(gravity);
  const NoiseModule& nz = s.noise;
  const Vec3 strength =
      nz.separateAxes ? nz.axisStrength() : Vec3{nz.strength, nz.strength, nz.strength};
  const bool noise = nz.enabled && (strength.x != 0 || strength.y != 0 || strength.z != 0);
  const float scroll = static_cast<float>(nz.scrollSpeed * totalTime_);
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += df;
    if (!(p.age < p.lifetime)) {
      // The last particle fills the gap and i stays, so that one is handled next; the list keeps
      // no order.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity = p.velocity + gravity * df;
    Vec3 move = p.velocity * df;
    if (noise) {
      // Noise moves the position only, not the velocity, so its push does not build up.
      const Vec3 q = p.position * nz.frequency + Vec3{scroll, scroll, scroll};
      if (strength.x != 0) move.x += valueNoise(q, 1) * strength.x * df;
      if (strength.y != 0) move.y += valueNoise(q, 2) * strength.y * df;
      if (strength.z != 0) move.z += valueNoise(q, 3) * strength.z * df;
    }
    p.position = p.position + move;
    ++i;
  }

  if (emitting_) {
    const double duration = s.main.duration;
    if (!(duration > 0)) {
      emitting_ = false;
    } else {
      // A step over the cycle's end is split: with looping on, duration 5, cycleTime_ 4.9 and d
      // 0.3, the passes cover [4.9, 5) and [0, 0.2).
      double from = cycleTime_, left = d;
      // Emissions past the frame's budget are dropped, not owed to the next frame.
      double budget = static_cast<double>(limits::kParticleMaxEmissionsPerStep);
      auto emitWithin = [&](double count) {
        const double n = std::min(count, budget);
        budget -= n;
        spawn(s, static_cast<int>(n), m);
      };
      for (int pass = 0; left > 0; ++pass) {
        double to = std::min(duration, from + left);
        if (duration - to <= kEpsilon) to = duration;  // sums of frame steps fall a hair short
        const bool enabled = s.emission.enabled;
        if (enabled && s.emission.rateOverTime > 0) {
          // The fraction is carried over: rate 10 at 0.016 s adds 0.16 a step, so the seventh
          // reaches 1.12, emits 1 and keeps 0.12.
          rateEmitted_ += s.emission.rateOverTime * (to - from);
          const double whole = std::floor(rateEmitted_ + kEpsilon);
          rateEmitted_ -= whole;
          emitWithin(whole);
        }
        if (enabled) {
          long long bursts = 0;
          for (const Burst& b : s.emission.bursts) bursts += burstCount(b, from, to);
          emitWithin(static_cast<double>(bursts));
        }
        left = std::max(0.0, left - (to - from));
        from = to;
        if (from < duration) break;
        if (!s.main.looping) {
          emitting_ = false;
          break;
        }
        from = 0;  // the next cycle
        if (pass + 1 >= limits::kAnimationMaxLoopsPerFrame) {
          left = std::fmod(left, duration);
          from = left;  // the passes beyond the bound are skipped, not emitted
          left = 0;
        }
      }
      cycleTime_ = std::min(from, duration);
    }
  }
  totalTime_ += d;
  if (!emitting_ && particles_.empty()) playing_ = false;
}

Vec3 ParticleSimulation::sizeOf(const ParticleSettings& s, const Particle& p) {
  const auto& m = s.sizeOverLifetime;
  if (!m.enabled) return {p.startSize, p.startSize, p.startSize};
  const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  const float base = p.startSize * (m.size.empty() ? 1.0f : m.size.evaluate(life));
  if (!m.separateAxes) return {base * m.x, base * m.x, base * m.x};
  return {base * m.x, base * m.y, base * m.z};
}

Color ParticleSimulation::colorOf(const ParticleSettings& s, const Particle& p) {
  if (!s.colorOverLifetime.enabled) return p.startColor;
  const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return p.startColor * s.colorOverLifetime.color.evaluate(life);
}

void ParticleSimulation::buildBillboards(const ParticleSettings& s, DrawList& list,
                                         const BillboardView& view, const Mat4& m,
                                         Color tint) const {
  const bool local = s.main.simulationSpace == SimulationSpace::Local;
  const float minSize = std::max(0.0f, s.renderer.minParticleSize);
  const float maxSize = s.renderer.maxParticleSize;
  for (const Particle& p : particles_) {
    // The matrix moves the centre only, so the emitter's scale leaves the quad's size alone.
    const Vec3 c = local ? m.transformPoint(p.position) : p.position;
    Vec3 size = sizeOf(s, p);
    // In perspective the visible height grows with depth; the floor of 1e-4 keeps a centre at or
    // behind the camera from giving zero or less.
    const float viewHeight =
        view.orthographic
            ? view.viewHeight
            : view.viewHeight * std::max(dot(c - view.cameraPosition, view.cameraForward), 1e-4f);
    const float largest = std::max(std::abs(size.x), std::abs(size.y));
    if (viewHeight > 0) {
      // Width and height scale by one factor: largest 8 in a view of 10 is 0.8, and a maxSize of
      // 0.5 makes the factor 0.625, giving 5. The lower bound comes last and wins if the two
      // conflict.
      const float fraction = largest / viewHeight;
      float wanted = fraction;
      if (maxSize > 0 && wanted > maxSize) wanted = maxSize;
      if (wanted < minSize) wanted = minSize;
      if (wanted != fraction) {
        // A zero size has no ratio to scale, so it becomes a square of the minimum size.
        if (largest > 0)
          size = size * (wanted / fraction);
        else
          size = {wanted * viewHeight, wanted * viewHeight, size.z};
      }
    }
    const Rgba8 color = toRgba8(colorOf(s, p) * tint);
    if (color.a == 0) continue;
    const Vec3 hr = view.right * (size.x * 0.5f), hu = view.up * (size.y * 0.5f);
    list.addQuad(c - hr + hu, c + hr + hu, c + hr - hu, c - hr - hu, color);
  }
}

}  // namespace engine
