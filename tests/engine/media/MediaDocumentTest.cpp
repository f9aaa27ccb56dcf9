// The media components as scene documents name them.
#include <gtest/gtest.h>

#include <filesystem>

#include "MediaFixtures.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/MediaTypes.h"
#include "engine/media/MovieRecorder.h"
#include "engine/media/VideoSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

TEST(MediaDocumentTest, ComponentsLoadFromDocumentsAndPlayInTheWorld) {
  // The types must be registered before the document is read, because components are looked up
  // there by type name.
  registerMediaTypes();
  World world;
  AudioSystem audio(world);
  fs::path dir = mediatest::scratchDir("doc");
  fs::copy_file(mediatest::song(1), dir / "song.wav");
  DirectoryAssetSource assets(dir);
  // The video source has an id so that the surface can refer to it, and its onFirstFrameReady
  // names a method as text. The song is found by its file name in the asset folder.
  auto roots = DocumentLoader::buildFromText(R"({"objects": [{"name": "Player", "components": [
      {"type": "AudioSource", "fields": {"clip": {"asset": "song.wav"}, "playOnAwake": true, "loop": true,
                                         "volume": 0.5}},
      {"id": "v", "type": "VideoSource", "fields": {"autoPlay": true, "onFirstFrameReady": "play"}},
      {"type": "VideoSurface", "fields": {"source": {"ref": "v"}, "mode": "fill-and-crop"}},
      {"type": "MovieRecorder", "fields": {"width": 480, "height": 854, "channels": 2, "fileName": "a.mp4",
                                           "onComplete": "saved"}}]}]})",
                                             "media.json", &assets);
  ASSERT_EQ(roots.size(), 1u);
  // Loading gives objects that belong to no world yet; adopting moves the root in, and roots[0] is
  // empty afterwards.
  Object* o = world.adopt(std::move(roots[0]));
  auto* song = o->getComponent<AudioSource>();
  ASSERT_TRUE(song && song->clip);
  EXPECT_EQ(song->clip->name(), "song");
  // The song plays as soon as its object is adopted, without a step, because playOnAwake is set.
  EXPECT_TRUE(song->isPlaying());
  // Volume and loop are read from the player, not from the component's fields, which shows that
  // loaded values get through to playback.
  EXPECT_FLOAT_EQ(song->player()->volume(), 0.5f);
  EXPECT_TRUE(song->player()->loop());
  EXPECT_EQ(o->getComponent<VideoSurface>()->mode, VideoScaleMode::FillAndCrop);
  // The reference "v" has to resolve to the very component on this object.
  EXPECT_EQ(o->getComponent<VideoSurface>()->videoSource(), o->getComponent<VideoSource>());
  EXPECT_EQ(o->getComponent<MovieRecorder>()->height, 854);
}

TEST(MediaDocumentTest, BadValuesNameWhatIsAccepted) {
  registerMediaTypes();
  struct Case {
    const char* document;
    const char* message;
  };
  // The first case needs a message listing the accepted modes, the second one naming the asset
  // that is not there.
  for (
      const Case& c : {
          Case{
              R"([{"name": "A", "components": [{"type": "VideoSurface", "fields": {"mode": "zoom"}}]}])",
              "'zoom' is not one of fit, fill-and-crop, stretch"},
          Case{
              R"([{"name": "A", "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "none.mp3"}}}]}])",
              "none.mp3"},
      }) {
    SCOPED_TRACE(c.document);
    // The folder is emptied for each case, so none.mp3 cannot be found in it.
    DirectoryAssetSource assets(mediatest::scratchDir("bad-doc"));
    try {
      DocumentLoader::buildFromText(std::string(R"({"objects": )") + c.document + "}", "bad.json",
                                    &assets);
      // Reached only when loading did not throw. It records a failure without throwing, so the
      // handler below does not see it and the next case still runs.
      ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
