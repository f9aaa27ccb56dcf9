// A small scene of synchronized UI drawn at fixed frames: at rest before a beat, on the beat's
// arrival and back at rest. Meter fill, colour, tone over a texture, scale and gradient offset.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "ReferenceImage.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/effects/EffectsTypes.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"

namespace {

using engine::PixelImage;

// Four saturated quarters: grey shows plainly against them.
std::shared_ptr<engine::Texture> quarters() {
  auto t = std::make_shared<engine::Texture>(8, 8);
  std::vector<std::uint8_t> px(8 * 8 * 4);
  const std::uint8_t colours[4][3] = {{230, 40, 40}, {40, 200, 60}, {40, 80, 230}, {240, 220, 30}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const auto& c = colours[(y / 4) * 2 + x / 4];
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 8 + x) * 4)];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  t->setPixels(8, 8, px);
  return t;
}

int spread(engine::Rgba8 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

TEST(SynchronizerRender, PropertiesMoveOnTheBeatAndComeBack) {
  engine::registerRenderTypes();
  engine::registerEffectsTypes();
  orvel::registerAudioTypes();
  engine::World world;
  world.clock().setFixedStep(1.0 / 60.0);
  auto render = std::make_unique<engine::RenderSystem>(
      world, engine::RenderSettings{.screenWidth = 128, .screenHeight = 128});

  std::ifstream in(ORVEL_AUDIO_TEST_DIR "/SyncShowcase.json");
  ASSERT_TRUE(in) << "missing the showcase document";
  std::stringstream text;
  text << in.rdbuf();
  for (auto& root : engine::DocumentLoader::buildFromText(text.str(), "SyncShowcase.json", nullptr))
    world.adopt(std::move(root));
  world.find("Canvas/Toned")->getComponent<engine::UiRawImage>()->texture = quarters();

  auto frame = [&](float value) {
    orvel::Spectrolizer::setSpectrumValue(value);
    world.step();
    return render->readScreen();
  };
  frame(0);
  frame(0);
  const PixelImage before = frame(0);
  frame(20);  // the beat
  frame(20);
  const PixelImage beat = frame(20);  // every property on its beat value
  PixelImage after;
  for (int i = 0; i < 60; ++i) after = frame(20);  // no crossing: a second of rest easing

  // Rows from the top. The meter's right end fills only on the beat.
  EXPECT_LT(before.at(56, 24).g, 60);
  EXPECT_GT(beat.at(56, 24).g, 200);
  EXPECT_LT(after.at(56, 24).g, 60);
  // The colour goes to the beat colour and back.
  EXPECT_GT(beat.at(96, 24).r, 240);
  EXPECT_LT(after.at(96, 24).r, 40);
  // The texture turns grey on the beat.
  EXPECT_GT(spread(before.at(22, 60)), 120);
  EXPECT_LT(spread(beat.at(22, 60)), 4);
  EXPECT_GT(spread(after.at(22, 60)), 120);
  // The square grows past its rest edge (rest: x 84..108).
  EXPECT_EQ(before.at(80, 72).r, 0);
  EXPECT_GT(beat.at(80, 72).r, 200);

  EXPECT_TRUE(engine::test::matchesReference(before, "sync/showcase_before_beat"));
  EXPECT_TRUE(engine::test::matchesReference(beat, "sync/showcase_on_beat"));
  EXPECT_TRUE(engine::test::matchesReference(after, "sync/showcase_back_at_rest"));
  world.switchScene(std::make_unique<engine::Scene>(""));
}

}  // namespace
