// Vectors, quaternions, colours and 4x4 matrices as the scene and renderer use them. Plain
// aggregates of floats; matrices are column-major (as GL expects), rotations are unit
// quaternions, angles at the API are degrees.
#pragma once

#include <cmath>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  // Exact comparison of the floats, with no tolerance; the other types here compare the same way.
  friend constexpr bool operator==(Vec2, Vec2) = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  friend constexpr bool operator==(Vec3, Vec3) = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  static constexpr Vec3 one() { return {1, 1, 1}; }
};

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: X cross Y gives +Z, and swapping the arguments flips the sign.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// t is not clamped, so values outside 0..1 extrapolate: lerp(10, 20, 1.5) is 25.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend constexpr bool operator==(Vec4, Vec4) = default;
};

// Linear-space RGBA, each 0..1 (values above 1 are allowed for HDR tints).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(Color, Color) = default;
  // Alpha is scaled along with the colour, so halving an opaque colour also makes its alpha 0.5.
  friend constexpr Color operator*(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
  }
  // The default colour is all ones, which leaves the other operand unchanged here.
  friend constexpr Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
  }
};
constexpr Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// The default value is the identity rotation. Equality compares components, so q and its negation
// differ although they rotate alike.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  friend constexpr bool operator==(Quat, Quat) = default;
  // The product applies b first, then a; swapping the operands generally gives another rotation.
  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  // Dividing the conjugate by the squared length makes this hold for non-unit quaternions too. A
  // zero quaternion gives the identity.
  Quat inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return {};
    return {-x / n, -y / n, -z / n, w / n};
  }
  // Same result as q * v * inverse(q) with two cross products, but only for a unit quaternion. For
  // 90 degrees about Z and v = (1, 0, 0): t = (0, 1.414, 0), t * w = (0, 1, 0) and cross(u, t) =
  // (-1, 0, 0), which sum to (0, 1, 0).
  Vec3 rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
  // Z, then X, then Y, each in degrees (the editor's convention for euler angles).
  static Quat fromEuler(Vec3 degrees);
  // X comes from asin and is then wrapped, so it lies in 0..90 or from 270 up. Angles given to
  // fromEuler can therefore return as a different triple for the same rotation.
  Vec3 toEuler() const;
  static Quat fromAxisAngle(Vec3 axis, float degrees);
};

struct Mat4 {
  // Starts as the identity, so builders set only the elements that differ. Translation sits in
  // m[12] to m[14]: at(0, 3) is m[12].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  friend Mat4 operator*(const Mat4& a, const Mat4& b);
  Vec3 transformPoint(Vec3 p) const;
  Vec3 transformVector(Vec3 v) const;
  Mat4 inverse() const;
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  static Mat4 ortho(float left, float right, float bottom, float top, float near, float far);
  static Mat4 perspective(float fovYDegrees, float aspect, float near, float far);
};

}  // namespace engine
