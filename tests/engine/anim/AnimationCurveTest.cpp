/*
 * Checks how a curve turns keys into a value at a given time, and how curves are read from JSON.
 * Curves are built either from the key helpers or by fromJson, then sampled with evaluate(). The
 * expected numbers follow from the interpolation formulas, so a change to tangents or segment
 * choice shows up as a wrong sample.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationCurve.h"

using namespace engine;

namespace {

Keyframe key(float t, float v, Interpolation mode) {
  Keyframe k;
  k.time = t, k.value = v, k.interpolation = mode;
  return k;
}

// Turning autoTangents off makes the curve use the given slopes instead of working them out from
// neighbouring keys.
Keyframe keyWithTangents(float t, float v, float in, float out) {
  Keyframe k = key(t, v, Interpolation::Smooth);
  k.inTangent = in, k.outTangent = out, k.autoTangents = false;
  return k;
}

TEST(AnimationCurveTest, EvaluatesEachInterpolationAndHoldsOutsideTheKeys) {
  const AnimationCurve constant(
      {key(0, 1, Interpolation::Constant), key(1, 3, Interpolation::Constant)});
  const AnimationCurve linear({key(0, 1, Interpolation::Linear), key(2, 5, Interpolation::Linear)});
  // Auto tangents: flat at both ends, so the cubic eases in and out.
  const AnimationCurve smooth({key(0, 0, Interpolation::Smooth), key(1, 1, Interpolation::Smooth)});
  // Slope 1 at both ends of a 0..1 segment is the straight line.
  const AnimationCurve tangents({keyWithTangents(0, 0, 1, 1), keyWithTangents(1, 1, 1, 1)});
  // Auto tangent of a middle key is the slope between its neighbours.
  const AnimationCurve threeKeys({key(0, 0, Interpolation::Smooth),
                                  key(1, 1, Interpolation::Smooth),
                                  key(2, 2, Interpolation::Smooth)});
  // Worked samples: smooth at 0.25 is 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625. For threeKeys at
  // 1.5, the middle key has slope (2 - 0) / (2 - 0) = 1 and the last has 0, giving 0.5 * 1 + 0.125
  // * 1 + 0.5 * 2 = 1.625. A constant key holds right up to the next key's time, where the new
  // value takes over.
  struct Case {
    const AnimationCurve* curve;
    float t, expected;
  } cases[] = {
      {&constant, -1, 1},
      {&constant, 0.99f, 1},
      {&constant, 1, 3},
      {&constant, 7, 3},
      {&linear, 0.5f, 2},
      {&linear, 1.5f, 4},
      {&linear, 2, 5},
      {&linear, -3, 1},
      {&smooth, 0.5f, 0.5f},
      {&smooth, 0.25f, 0.15625f},
      {&smooth, 0.75f, 0.84375f},
      {&tangents, 0.25f, 0.25f},
      {&tangents, 0.8f, 0.8f},
      {&threeKeys, 1, 1},
      {&threeKeys, 1.5f, 1.625f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.curve->evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
  // A curve without keys evaluates to 0 rather than failing.
  EXPECT_EQ(AnimationCurve().evaluate(3), 0);
}

TEST(AnimationCurveTest, KeysAreSortedByTime) {
  const AnimationCurve c({key(2, 20, Interpolation::Linear), key(0, 0, Interpolation::Linear)});
  EXPECT_FLOAT_EQ(c.evaluate(1), 10);
  EXPECT_FLOAT_EQ(c.startTime(), 0);
  EXPECT_FLOAT_EQ(c.endTime(), 2);
}

TEST(AnimationCurveTest, ReadsDocumentsAndNamesTheFaultyKey) {
  auto c = AnimationCurve::fromJson(nlohmann::json::parse(
      R"([[0, 0], {"time": 1, "value": 4, "interpolation": "constant"}, [2, 8]])"));
  // The earlier key's mode rules the segment: the constant key at 1 holds 4 until time 2, where a
  // straight line would give 6 here.
  EXPECT_FLOAT_EQ(c.evaluate(1.5f), 4);
  // A bare number stands for a curve with that value at every time.
  EXPECT_FLOAT_EQ(AnimationCurve::fromJson(2.5).evaluate(100), 2.5f);

  // In order: not a list or number, a key without a value, a misspelt "value", and an unknown
  // interpolation name.
  const char* bad[] = {R"("x")", R"([[0]])", R"([[0, 1], {"time": 1, "valu": 2}])",
                       R"([{"time": 0, "value": 1, "interpolation": "cubic"}])"};
  for (const char* text : bad)
    EXPECT_THROW(AnimationCurve::fromJson(nlohmann::json::parse(text)), FieldError) << text;
  try {
    AnimationCurve::fromJson(nlohmann::json::parse(R"([[0, 1], [1, "two"]])"));
    FAIL();
  } catch (const FieldError& e) {
    // Keys are counted from 0, so the second one is "key 1".
    EXPECT_NE(std::string(e.what()).find("key 1"), std::string::npos) << e.what();
  }
}

}  // namespace
