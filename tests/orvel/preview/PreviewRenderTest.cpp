#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "orvel/app/Core.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/HostRecords.h"
#include "orvel/preview/Projector.h"

using namespace orvel;

namespace {

// The particle template shown through the preview's render texture at each template aspect,
// after 1.5 s of a seeded run, and the screen showing it. Reference images:
// tests/reference/preview_particle_<code>.png and preview_screen_<code>.png
// (regenerate on purpose with ORVEL_UPDATE_REFERENCES=1, then look at them).
TEST(PreviewRender, TheParticleTemplateDrawsIntoTheTextureOfEachAspect) {
  const std::filesystem::path content = ORVEL_CONTENT_DIR;
  for (std::string code : {"0", "1", "2"}) {
    CoreOptions o;
    o.dataDir = std::filesystem::temp_directory_path() / ("orvel-preview-render-" + code);
    o.screenWidth = 720;
    o.screenHeight = 1280;
    Core core(o);
    ASSERT_NE(core.render(), nullptr);
    ASSERT_TRUE(core.scenes().loadScene("_PreviewScreen"));
    UserData r;
    r.ParticleBundlePath = (content / "bundles" / "particle_night.bundle").string();
    r.PrefabName = "Night";
    r.CurrentSize = code;
    r.IsVideo = "0";
    core.host().post({"TemplateLoader", "LoadWholeData", toJson(r)});
    for (int i = 0; i < 45; ++i) core.step();
    auto texture = Projector::instance->textureFor(*parseAspect(code));
    ASSERT_TRUE(texture);
    engine::PixelImage image = core.render()->readTexture(*texture);
    EXPECT_TRUE(engine::test::matchesReference(image, "preview_particle_" + code)) << code;
    // The screen as the user sees it: the texture on the aspect's projector inside the layout.
    engine::PixelImage screen = core.render()->readScreen();
    EXPECT_TRUE(engine::test::matchesReference(screen, "preview_screen_" + code)) << code;
    if (code == "0") {
      // The template-preview window over the layout: the whole picture inside its frame.
      core.host().post({"TempletePreviewManager", "OpenTempletePreview", ""});
      core.step();
      EXPECT_TRUE(engine::test::matchesReference(core.render()->readScreen(), "preview_window"));
    }
  }
}

}  // namespace
