// The synchronizers through the frame clock at 60 frames per second: exact crossings are made by
// setting the shared spectrum value before each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/effects/LensFlare.h"
#include "engine/effects/Light.h"
#include "engine/effects/UiGradient.h"
#include "engine/effects/UiTone.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "orvel/audio/ImageFill.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/audio/SynchronizeParticleSpwamedSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/audio/SynchronizeVibration.h"

using namespace orvel;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// Length of one frame as a float, for the expected values. It has to match the fixed step the
// fixture gives the clock: a beat ramp of 0.025 s then advances by kDt / 0.025 = 2/3 a frame, and
// rest easing by 7 * kDt, about 0.117.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kLow = 0, kHigh = 20;  // either side of the default threshold 10

// Fixture with a fresh world for each test. The spectrum value is static and outlives the world,
// so SetUp puts it back to low; otherwise a test could start with the value left by the one before
// it.
class Sync : public ::testing::Test {
 protected:
  engine::World world;
  void SetUp() override {
    registerAudioTypes();
    world.clock().setFixedStep(1.0 / 60.0);
    world.step();  // the clock's first frame has no elapsed time
    Spectrolizer::setSpectrumValue(kLow);
  }
  engine::Object* make(const std::string& name) { return world.createObject(name); }
  // Starts everything made so far and lets the timers pass timeStep, below the threshold.
  void settle() {
    // The value is low before new components start, so the next high frame counts as a rising
    // crossing for them.
    Spectrolizer::setSpectrumValue(kLow);
    world.step();
    world.step();
  }
  // One frame at `value`; a crossing of the threshold beats.
  void frame(float value) {
    // The value has to be set before the step, because the components read it while the step runs.
    Spectrolizer::setSpectrumValue(value);
    world.step();
  }
};

// The family pattern for every member with one float property: rest value held before the beat,
// untouched in the beat's frame, two thirds of the way one frame later, on the beat value two
// frames later, the routine ending the frame after (flag cleared), rest easing the frame after.
struct Member {
  const char* name;
  // Attaches whatever the synchronizer drives together with the synchronizer itself, and puts rest
  // into both the property and the rest setting, so that easing while settling has nothing to
  // move. The object owns the returned component, so the pointer ends with the object.
  std::function<SoundSyncer*(engine::Object&, float rest, float beat)> add;
  std::function<float(engine::Object&)> read;
};

const Member kMembers[] = {
    {"SynchronizeImageFill",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::UiImage>()->fillAmount = r;
       auto* s = o.addComponent<SynchronizeImageFill>();
       s->RestAmount = r, s->BeatAmount = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::UiImage>()->fillAmount; }},
    {"SynchronizeFlare",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::LensFlare>()->brightness = r;
       auto* s = o.addComponent<SynchronizeFlare>();
       s->restBrightness = r, s->beatBrightness = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::LensFlare>()->brightness; }},
    {"SynchronizeLight _2D",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::Light>()->intensity = 5;  // not the one driven
       o.addComponent<engine::Light2D>()->intensity = r;
       auto* s = o.addComponent<SynchronizeLight>();
       s->restIntensity = r, s->beatIntensity = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::Light2D>()->intensity; }},
    {"SynchronizeLight _3D",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::Light>()->intensity = r;
       auto* s = o.addComponent<SynchronizeLight>();
       s->_LigthType = LightType::_3D;
       s->restIntensity = r, s->beatIntensity = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::Light>()->intensity; }},
    {"SynchronizeParticle",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::ParticleSystem>()->main.simulationSpeed = r;
       auto* s = o.addComponent<SynchronizeParticle>();
       s->restSimulation = r, s->beatSimulation = b;
       return s;
     },
     [](engine::Object& o) {
       return o.getComponent<engine::ParticleSystem>()->main.simulationSpeed;
     }},
    {"SynchronizeParticleNoice single",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::ParticleSystem>()->noise.strength = r;
       auto* s = o.addComponent<SynchronizeParticleNoice>();
       s->restNoice = r, s->beatNoice = b;
       s->_beatNoice = {9, 9, 9};  // for separate axes only
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::ParticleSystem>()->noise.strength; }},
    {"SynchronizeParticleSize y",
     [](engine::Object& o, float r, float b) {
       auto* p = o.addComponent<engine::ParticleSystem>();
       p->sizeOverLifetime.x = 7, p->sizeOverLifetime.y = r;
       auto* s = o.addComponent<SynchronizeParticleSize>();
       s->_SelectAxis = Axis::y;
       s->restSize = r, s->beatSize = b;
       return s;
     },
     [](engine::Object& o) {
       return o.getComponent<engine::ParticleSystem>()->sizeOverLifetime.y;
     }},
    {"SynchronizePosition",
     [](engine::Object& o, float r, float b) {
       o.transform().setLocalPosition({3, r, 4});
       auto* s = o.addComponent<SynchronizePosition>();
       s->restPos = r, s->beatPos = b;
       return s;
     },
     [](engine::Object& o) { return o.transform().localPosition().y; }},
    {"SynchronizeUiEffectToneMode",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::UiTone>()->level = r;
       auto* s = o.addComponent<SynchronizeUiEffectToneMode>();
       s->RestAmount = r, s->BeatAmount = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::UiTone>()->level; }},
    {"SynchronizeParticleSpwamedSize size",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::ParticleSystem>();
       auto* s = o.addComponent<SynchronizeParticleSpwamedSize>();
       s->size = r, s->restSize = r, s->beatSize = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<SynchronizeParticleSpwamedSize>()->size; }},
    {"SynchronizeRotation speed",
     [](engine::Object& o, float r, float b) {
       auto* s = o.addComponent<SynchronizeRotation>();
       s->speed = r, s->restSpeed = r, s->beatSpeed = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<SynchronizeRotation>()->speed; }},
    {"SynchronizeVibration amount",
     [](engine::Object& o, float r, float b) {
       auto* s = o.addComponent<SynchronizeVibration>();
       s->_currentVibrationAmount = r, s->restVibration = r, s->beatVibration = b;
       return s;
     },
     [](engine::Object& o) {
       return o.getComponent<SynchronizeVibration>()->_currentVibrationAmount;
     }},
    {"SynchronizeUIGradient offset",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::UiGradient>()->offset = r;
       auto* s = o.addComponent<SynchronizeUIGradient>();
       s->IsSynchronizeOffset = true;
       s->restOffset = r, s->beatOffset = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::UiGradient>()->offset; }},
    {"SynchronizeUIGradient Inherent rotation",
     [](engine::Object& o, float r, float b) {
       o.addComponent<engine::UiGradient>()->rotation = r;
       auto* s = o.addComponent<SynchronizeUIGradient>();
       s->IsSynchronizeRotation = true;
       // Inherent eases the angle itself between rest and beat, which is why it fits this pattern;
       // BySpeed would keep turning the gradient by a speed each frame.
       s->Type = RotationType::Inherent;
       s->restRotation = r, s->beatRotation = b;
       return s;
     },
     [](engine::Object& o) { return o.getComponent<engine::UiGradient>()->rotation; }},
};

// With rest 0.2 and beat 0.8 the frames read 0.2, 0.6, 0.8, 0.8 and 0.73: the ramp covers 2/3 of
// the distance in one frame, is past its 0.025 s after two, and the last frame eases back by 7/60
// of 0.6. The value stays high throughout because falling would be a second crossing and start
// another beat.
TEST_F(Sync, EveryMemberBeatsInThreeFramesAndEasesBackAfter) {
  const float rest = 0.2f, beat = 0.8f;
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    engine::Object* o = make(m.name);
    SoundSyncer* s = m.add(*o, rest, beat);
    settle();
    EXPECT_FLOAT_EQ(m.read(*o), rest);

    frame(kHigh);  // the rising crossing: the routine's first step leaves the property
    EXPECT_TRUE(s->m_isBeat);
    EXPECT_FLOAT_EQ(m.read(*o), rest);
    frame(kHigh);
    EXPECT_FLOAT_EQ(m.read(*o), rest + (beat - rest) * (kDt / 0.025f));
    frame(kHigh);
    // The comparison can be exact because the ramp's fraction is limited at its end: 2/60 s is
    // already more than 0.025 s, so the beat value is neither overshot nor approximated.
    EXPECT_EQ(m.read(*o), beat);  // exactly
    EXPECT_TRUE(s->m_isBeat);
    frame(kHigh);  // the routine ends: the flag clears after this frame's step
    // Rest easing is held off while the flag is set, and this frame's easing came before the
    // routine cleared it, so the value moves only in the next frame.
    EXPECT_EQ(m.read(*o), beat);
    EXPECT_FALSE(s->m_isBeat);
    frame(kHigh);
    EXPECT_FLOAT_EQ(m.read(*o), beat + (rest - beat) * (7 * kDt));
    world.destroy(o);
    settle();
  }
}

// A beat while a routine plays stops it and starts again from the value the property has. In the
// frame after a beat the frame step (and so the new beat) comes before the old routine's step.
TEST_F(Sync, ASecondBeatRestartsFromTheValueReached) {
  // Share of the remaining distance covered one frame after a beat, 2/3. In the second case the
  // fill reaches 2/3, the falling crossing restarts the ramp there without moving it, the next
  // frame adds 2/3 of the missing 1/3 to give 8/9, and the one after arrives at 1.
  const float step = kDt / 0.025f;
  struct Case {
    const char* name;
    std::vector<float> values;  // from the first beat on
    std::vector<float> fills;   // after each of those frames
  } cases[] = {
      {"consecutive frames", {kHigh, kLow, kLow, kLow}, {0, 0, step, 1}},
      {"one frame apart",
       {kHigh, kHigh, kLow, kLow, kLow},
       {0, step, step, step + (1 - step) * step, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Object* o = make("fill");
    auto* image = o->addComponent<engine::UiImage>();
    image->fillAmount = 0;
    o->addComponent<SynchronizeImageFill>()->BeatAmount = 1;
    settle();
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      frame(c.values[i]);
      EXPECT_FLOAT_EQ(image->fillAmount, c.fills[i]) << "frame " << i;
    }
    world.destroy(o);
    settle();
  }
}

// With brightness and beat value both at 10 the routine has nothing to ease, so it clears the flag
// within the beat's own frame, where the family pattern needs three more.
TEST_F(Sync, ABeatValueEqualToTheCurrentValueEndsAtOnce) {
  engine::Object* o = make("flare");
  o->addComponent<engine::LensFlare>()->brightness = 10;
  auto* s = o->addComponent<SynchronizeFlare>();  // beatBrightness 10
  s->restBrightness = 10;
  settle();
  frame(kHigh);
  EXPECT_FALSE(s->m_isBeat);
  EXPECT_EQ(o->getComponent<engine::LensFlare>()->brightness, 10);
}

TEST_F(Sync, AMissingDrivenComponentFailsThatFrameOnly) {
  std::vector<std::string> errors;
  // The sink holds a reference to errors, so the default sink has to be restored before that
  // vector goes out of scope. Messages below warning level are left out of the count.
  engine::log::setSink([&](engine::LogLevel level, std::string_view text) {
    if (level >= engine::LogLevel::Warning) errors.emplace_back(text);
  });
  engine::Object* o = make("bare");
  auto* s = o->addComponent<SynchronizeImageFill>();
  s->RestAmount = 0.5f;
  world.step();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.at(0).find("'bare' has no UI image"), std::string::npos) << errors.at(0);
  // The synchronizer picks the late image up in the next frame, so one failure does not disable
  // it. The fill then makes one easing step from 0 towards 0.5, which is 0.5 * 7 / 60 or about
  // 0.058, with no further message.
  auto* image = o->addComponent<engine::UiImage>();
  image->fillAmount = 0;
  world.step();
  engine::log::resetSink();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.5f * 7 * kDt);
}

// The own target, first found in the order image, text, particle material, light, 2D light: the
// first three ease over the beat, lights take the colour at once. No beat colours: white. A light
// ends its beat at once, so the same frame's rest easing already starts back.
TEST_F(Sync, ColourOfTheOwnTargetMovesToWhiteWithoutBeatColours) {
  const Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
  struct Case {
    const char* name;
    std::function<void(engine::Object&)> add;
    std::function<Color(engine::Object&)> read;
    int arrives;  // frames after the beat's frame
  } cases[] = {
      {"image", [&](engine::Object& o) { o.addComponent<engine::UiImage>()->color = black; },
       [](engine::Object& o) { return o.getComponent<engine::UiImage>()->color; }, 2},
      {"text", [&](engine::Object& o) { o.addComponent<engine::UiText>()->color = black; },
       [](engine::Object& o) { return o.getComponent<engine::UiText>()->color; }, 2},
      {"particle material",
       [&](engine::Object& o) {
         o.addComponent<engine::ParticleSystem>()->material().setColor(
             engine::ParticleSystem::kTintColor, black);
         o.addComponent<engine::Light>()->color = black;  // comes after the particle system
       },
       [](engine::Object& o) { return o.getComponent<engine::ParticleSystem>()->tintColor(); }, 2},
      {"light", [&](engine::Object& o) { o.addComponent<engine::Light>()->color = black; },
       [](engine::Object& o) { return o.getComponent<engine::Light>()->color; }, 0},
      {"2D light", [&](engine::Object& o) { o.addComponent<engine::Light2D>()->color = black; },
       [](engine::Object& o) { return o.getComponent<engine::Light2D>()->color; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Object* o = make(c.name);
    c.add(*o);
    auto* s = o->addComponent<SynchronizeColor>();
    s->restColor = black;
    settle();
    if (c.arrives == 0) {
      frame(kHigh);
      // White has been set and eased once towards black within this single frame: 1 - 7/60, about
      // 0.883.
      const float eased = 1 - 7 * kDt;
      EXPECT_FALSE(s->m_isBeat);
      EXPECT_FLOAT_EQ(c.read(*o).r, eased);
      EXPECT_FLOAT_EQ(c.read(*o).b, eased);
    } else {
      for (int f = 0; f <= c.arrives; ++f) {
        frame(kHigh);
        EXPECT_EQ(c.read(*o) == white, f == c.arrives) << "frame " << f;
      }
      EXPECT_TRUE(s->m_isBeat);
      // Present in the particle case alone. The light is lower in the search order, so the beat
      // has to leave it black.
      if (auto* light = o->getComponent<engine::Light>()) {
        EXPECT_EQ(light->color, black);
      }
    }
    world.destroy(o);
    settle();
  }
}

TEST_F(Sync, ColourPicksItsBeatColoursRepeatably) {
  // Runs 24 frames in a world of its own, with the same object name and the same values each time,
  // so two runs differ only if the choice of colour depends on something outside them.
  auto picks = [&](const char* name) {
    engine::World w;
    w.clock().setFixedStep(1.0 / 60.0);
    w.step();
    auto* o = w.createObject(name);
    o->addComponent<engine::UiImage>();
    auto* s = o->addComponent<SynchronizeColor>();
    s->beatColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<int> out;
    Spectrolizer::setSpectrumValue(kLow);
    w.step();
    w.step();
    for (int i = 0; i < 24; ++i) {
      // Alternating high and low makes every frame a crossing, so a colour can be picked anew each
      // frame without waiting for the last one to arrive.
      Spectrolizer::setSpectrumValue(i % 2 ? kLow : kHigh);
      w.step();
      out.push_back(s->m_randomIndx);
    }
    return out;
  };
  const auto a = picks("colour"), b = picks("colour");
  EXPECT_EQ(a, b);
  // A choice stuck on one index would also repeat perfectly, so equality is not enough: each of
  // the three colours has to turn up among the 24 picks.
  for (int k = 0; k < 3; ++k) EXPECT_NE(std::count(a.begin(), a.end(), k), 0) << k;
}

TEST_F(Sync, ColourOnListedTargetsChangesListsAtOnceAndMaterialsOneAfterAnother) {
  engine::Object* host = make("host");
  auto* s = host->addComponent<SynchronizeColor>();
  s->UseWithoutSelf = true;
  const Color black{0, 0, 0, 1}, red{1, 0, 0, 1};
  s->restColor = black;
  s->beatColors = {red};
  auto* image = make("i")->addComponent<engine::UiImage>();
  auto* text = make("t")->addComponent<engine::UiText>();
  auto* light = make("l")->addComponent<engine::Light>();
  auto* light2D = make("l2")->addComponent<engine::Light2D>();
  image->color = text->color = light->color = light2D->color = black;
  s->_ImageList = {image};
  s->_TextList = {text};
  s->_Lights = {light};
  s->_light2D = {light2D};
  std::vector<engine::ParticleSystem*> systems;
  for (int i = 0; i < 3; ++i) {
    auto* p = make("p" + std::to_string(i))->addComponent<engine::ParticleSystem>();
    p->material().setColor(engine::ParticleSystem::kTintColor, black);
    systems.push_back(p);
    s->_ParticleSystem.push_back(p);
  }
  settle();
  // The material list is filled from the particle systems, in order, once the component has
  // started, so it is checked after settle(). It points to the systems' own materials rather than
  // to copies, so tinting through it shows on the systems.
  ASSERT_EQ(s->_m_particleMaterial.size(), 3u);
  EXPECT_EQ(s->_m_particleMaterial[1], &systems[1]->material());
  auto tint = [&](int i) { return systems[i]->tintColor(); };

  frame(kHigh);
  EXPECT_EQ(image->color, red);
  EXPECT_EQ(text->color, red);
  EXPECT_EQ(light->color, black);  // lights come after the materials
  // Frames after the beat at which each material arrives: 2, then 3 later, then 3 later.
  const int arrive[] = {2, 5, 8};
  // Each material has a full ramp of its own: one frame unchanged, one at 2/3, one arrived. The
  // second material is therefore still black at frame 3, partly red at 4 and red at 5. The lights
  // and the end of the beat follow in frame 9, after the third material arrived in frame 8.
  for (int f = 1; f <= 9; ++f) {
    frame(kHigh);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << f << " system " << i);
      if (f >= arrive[i])
        EXPECT_EQ(tint(i), red);
      else if (f <= arrive[i] - 2)
        EXPECT_EQ(tint(i), black);
      else
        EXPECT_NE(tint(i), black);
    }
    // The lights are still fully red in frame 9: the routine sets them after that frame's easing
    // has run, unlike an own light, which is set and eased within the beat's frame.
    EXPECT_EQ(light->color, f >= 9 ? red : black) << f;
    EXPECT_EQ(light2D->color, f >= 9 ? red : black) << f;
    EXPECT_EQ(s->m_isBeat, f < 9) << f;
  }
  frame(kHigh);  // at rest again: everything eases towards black together
  EXPECT_LT(image->color.r, 1);
  EXPECT_LT(tint(0).r, 1);
  EXPECT_LT(light2D->color.r, 1);
}

TEST_F(Sync, ColourWithNoTargetEndsTheBeat) {
  auto* s = make("nothing")->addComponent<SynchronizeColor>();
  settle();
  frame(kHigh);
  EXPECT_FALSE(s->m_isBeat);
}

TEST_F(Sync, ScaleOnOneAxisHoldsTheOthersAtRest) {
  engine::Object* o = make("scale");
  o->transform().setLocalScale({2, 2, 2});  // away from rest, so the hold shows
  auto* s = o->addComponent<SynchronizeScale>();
  s->_ScaleOnAxis = Axiss::y;
  s->beatScale = {3, 3, 3};
  s->Beats = 10;
  Spectrolizer::setSpectrumValue(kLow);
  world.step();
  world.step();
  const Vec3 before = o->transform().localScale();
  ASSERT_GT(before.x, 1);
  frame(kHigh);  // first step: rest x and z at once, y where it was
  // beatScale holds 3 on each axis, but only y is driven: x and z jump to the rest scale of 1 in
  // the beat's frame, while y starts its ramp from where easing had left it and reaches 3 two
  // frames later.
  EXPECT_EQ(o->transform().localScale(), (Vec3{1, before.y, 1}));
  frame(kHigh);
  frame(kHigh);
  EXPECT_EQ(o->transform().localScale(), (Vec3{1, 3, 1}));
}

TEST_F(Sync, ParticleSizeOnAllAxesArrivesXThenYThenZ) {
  engine::Object* o = make("size");
  auto& m = o->addComponent<engine::ParticleSystem>()->sizeOverLifetime;
  m.x = m.y = m.z = 1;
  auto* s = o->addComponent<SynchronizeParticleSize>();
  s->_SelectAxis = Axis::XYZ;
  s->restSize = 1, s->beatSize = 2;
  settle();
  frame(kHigh);
  frame(kHigh);
  EXPECT_GT(m.x, 1);
  EXPECT_EQ(m.y, 1);
  frame(kHigh);
  EXPECT_EQ((Vec3{m.x, m.y, m.z}), (Vec3{2, 1, 1}));
  // Only x ramps over several frames. Once it arrives the 0.025 s have passed, and y and z each
  // take a single frame to reach 2, unlike listed materials, which start a new ramp each.
  frame(kHigh);
  EXPECT_EQ((Vec3{m.x, m.y, m.z}), (Vec3{2, 2, 1}));
  frame(kHigh);
  EXPECT_EQ((Vec3{m.x, m.y, m.z}), (Vec3{2, 2, 2}));
  EXPECT_TRUE(s->m_isBeat);
  frame(kHigh);
  EXPECT_FALSE(s->m_isBeat);
  frame(kHigh);  // rest easing moves all three
  EXPECT_LT(m.x, 2);
  EXPECT_LT(m.z, 2);
}

TEST_F(Sync, NoiseWithSeparateAxesMovesTheAxisStrengths) {
  engine::Object* o = make("noise");
  auto& noise = o->addComponent<engine::ParticleSystem>()->noise;
  noise.separateAxes = true;
  noise.setAxisStrength({0, 0, 0});
  noise.strength = 0;
  auto* s = o->addComponent<SynchronizeParticleNoice>();
  // The single strength has its own beat value of 5, which must stay unused while the axes are
  // separate.
  s->beatNoice = 5;
  s->_beatNoice = {1, 2, 3};
  settle();
  for (int i = 0; i < 3; ++i) frame(kHigh);
  EXPECT_EQ(noise.axisStrength(), (Vec3{1, 2, 3}));
  EXPECT_EQ(noise.strength, 0);
}

TEST_F(Sync, GradientBySpeedWrapsFromAbove180) {
  engine::Object* o = make("gradient");
  auto* g = o->addComponent<engine::UiGradient>();
  auto* s = o->addComponent<SynchronizeUIGradient>();
  s->IsSynchronizeRotation = true;
  s->Type = RotationType::BySpeed;
  // This is 300 degrees a second. Speed and rest speed are equal so that rest easing does not
  // change the rate.
  s->speed = s->restRotation = 5 / kDt;  // 5 degrees a frame, held at rest
  settle();
  // Set after settling, which would already have turned it. 179 is not above 180, so the first
  // frame just adds 5. At 184 the next frame goes to -180 before adding 5, giving -175: the 4
  // degrees of excess are dropped, where subtracting a full turn would give -171.
  g->rotation = 179;
  frame(kLow);
  EXPECT_FLOAT_EQ(g->rotation, 184);
  frame(kLow);
  EXPECT_FLOAT_EQ(g->rotation, -175);
}

TEST_F(Sync, ContinuousSteps) {
  // Spawned size: the renderer takes `size` before the frame moves it, so it lags one frame.
  engine::Object* p = make("spawned");
  auto* system = p->addComponent<engine::ParticleSystem>();
  auto* spawned = p->addComponent<SynchronizeParticleSpwamedSize>();
  spawned->beatSize = 1;
  // Rotation: rest speed 90 degrees a second about z, clockwise negative.
  engine::Object* r = make("spin");
  auto* spin = r->addComponent<SynchronizeRotation>();
  spin->speed = spin->restSpeed = 90;
  spin->ClockWise = true;
  spin->Beats = 1000;  // never beats here
  settle();
  for (int i = 0; i < 3; ++i) frame(kHigh);
  // The size arrives in the third frame, but the renderer still holds the value from before that
  // frame's move; the fourth frame, in which size no longer changes, hands over the full 1.
  EXPECT_EQ(spawned->size, 1);
  EXPECT_LT(system->renderer.minParticleSize, 1);
  frame(kHigh);
  EXPECT_EQ(system->renderer.minParticleSize, 1);
  const float z = r->transform().localEulerAngles().z;
  // Two steps in settle() and four here make six, at 1.5 degrees each: 9 degrees clockwise, which
  // is 351. Adding 720 before fmod makes the comparison hold whether the angle is given as -9 or
  // as 351.
  EXPECT_NEAR(std::fmod(z + 720, 360), 360 - 90 * kDt * 6, 0.01);  // six frame steps so far
}

TEST_F(Sync, VibrationJittersInsideTheSphereAndRepeats) {
  auto run = [](float z) {
    engine::World w;
    w.clock().setFixedStep(1.0 / 60.0);
    w.step();
    auto* o = w.createObject("shake");
    o->transform().setLocalPosition({1, 2, z});
    auto* v = o->addComponent<SynchronizeVibration>();
    // Current and rest amount are equal and the spectrum stays low, so neither easing nor a beat
    // changes the radius of 0.5 during the run.
    v->_currentVibrationAmount = v->restVibration = 0.5f;
    std::vector<Vec3> out;
    Spectrolizer::setSpectrumValue(kLow);
    for (int i = 0; i < 20; ++i) {
      w.step();
      out.push_back(o->transform().localPosition());
    }
    // The starting position is remembered and does not follow the jitter. Offsets are taken from
    // it, so the object stays within the radius instead of drifting away frame by frame.
    EXPECT_EQ(v->OriginalPosition, (Vec3{1, 2, z}));
    return out;
  };
  const auto a = run(3), b = run(3);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i], b[i]) << i;
    // Squared distance from (1, 2) against the squared radius 0.25, with a little room for
    // rounding. The z coordinate has to remain exactly at its start.
    EXPECT_LE((a[i].x - 1) * (a[i].x - 1) + (a[i].y - 2) * (a[i].y - 2), 0.25f + 1e-6f);
    EXPECT_EQ(a[i].z, 3);
  }
  // Standing still would meet every check above, so the first two frames must differ.
  EXPECT_NE(a[0], a[1]);
}

TEST_F(Sync, ImageFillShowsTheSegmentsBelowTheFill) {
  engine::Object* bar = make("bar");
  auto* image = bar->addComponent<engine::UiImage>();
  image->fillAmount = 0.5f;
  auto* fill = bar->addComponent<ImageFill>();
  std::vector<engine::Object*> segments;
  for (int i = 0; i < 4; ++i) {
    segments.push_back(make("segment" + std::to_string(i)));
    fill->_Object.push_back(segments.back());
  }
  world.step();
  // Segment i of n gets the limit (i + 1) / n, worked out by the first step: quarters for four
  // segments.
  EXPECT_EQ(fill->_value, (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  const bool shown[] = {true, false, false, false};  // 0.5 is not below 0.5
  for (int i = 0; i < 4; ++i) EXPECT_EQ(segments[i]->activeSelf(), shown[i]) << i;
  // By the same strict comparison a fill of exactly 1 would leave the last segment, whose limit is
  // 1, hidden; 1.5 is above all four limits.
  image->fillAmount = 1.5f;
  world.step();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(segments[i]->activeSelf()) << i;
}

}  // namespace

namespace {

// Templates name the enumerations as stored; a wrong name lists the valid ones.
TEST(SynchronizerDocument, EnumerationsReadByNameAndRejectBadNames) {
  registerAudioTypes();
  // Wraps one component in a minimal one-object document. The fields are spliced in as raw JSON
  // text, so a case can pass a string or a number for an enumeration.
  auto load = [](const std::string& type, const std::string& fields) {
    const std::string text = R"({"format": "orvel.document", "version": 1, "objects": [{"name": "o",
        "components": [{"type": ")" +
                             type + R"(", "fields": {)" + fields + "}}]}]}";
    return engine::DocumentLoader::buildFromText(text, "sync.json", nullptr);
  };
  // The roots are not put into a world; only the fields the loader filled are read. Each
  // assignment releases the roots of the previous load, so pointers into them must not be kept.
  auto roots = load("SynchronizeLight", R"("_LigthType": "_3D", "beatIntensity": 2)");
  EXPECT_EQ(roots.at(0)->getComponent<SynchronizeLight>()->_LigthType, LightType::_3D);
  roots = load("SynchronizeParticleSize", R"("_SelectAxis": "XYZ")");
  EXPECT_EQ(roots.at(0)->getComponent<SynchronizeParticleSize>()->_SelectAxis, Axis::XYZ);
  roots = load("SynchronizeScale", R"("_ScaleOnAxis": "z")");
  EXPECT_EQ(roots.at(0)->getComponent<SynchronizeScale>()->_ScaleOnAxis, Axiss::z);
  roots = load("SynchronizeUIGradient", R"("Type": "Inherent")");
  EXPECT_EQ(roots.at(0)->getComponent<SynchronizeUIGradient>()->Type, RotationType::Inherent);

  // Some cases miss narrowly: 3D lacks the underscore, all differs from All in case alone, and 0
  // is a number where a name is expected. The last member is the list of names the error has to
  // quote, in that order.
  const struct {
    const char* type;
    const char* fields;
    const char* valid;
  } bad[] = {
      {"SynchronizeLight", R"("_LigthType": "3D")", "_2D, _3D"},
      {"SynchronizeParticleSize", R"("_SelectAxis": "w")", "x, y, z, XYZ"},
      {"SynchronizeScale", R"("_ScaleOnAxis": "all")", "All, x, y, z"},
      {"SynchronizeUIGradient", R"("Type": 0)", "BySpeed, Inherent"},
  };
  for (const auto& b : bad) {
    try {
      load(b.type, b.fields);
      ADD_FAILURE() << b.type << " accepted " << b.fields;
    } catch (const engine::DocumentError& e) {
      EXPECT_NE(std::string(e.what()).find(b.valid), std::string::npos) << e.what();
    }
  }
}

}  // namespace
