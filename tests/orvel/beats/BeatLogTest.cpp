// The sample particle templates, run headless through the host messages: together they carry
// every synchronizer kind, and the beats one of them plays fall on the song's kicks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <typeindex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Reflect.h"
#include "orvel/app/Core.h"
#include "orvel/audio/ImageFill.h"
#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"

using namespace orvel;

namespace {

const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

// Starts `prefab` from its bundle with `song` as the host would (portrait aspect).
std::unique_ptr<Core> playTemplate(const std::string& bundle, const std::string& prefab,
                                   const std::string& song) {
  CoreOptions o;
  o.dataDir = std::filesystem::temp_directory_path() / ("orvel-beatlog-" + prefab);
  std::filesystem::remove_all(o.dataDir);
  auto core = std::make_unique<Core>(o);
  core->host().setSink(std::make_shared<engine::MemoryHostSink>());
  EXPECT_TRUE(core->scenes().loadScene("_PreviewScreen"));
  core->step();
  UserData r;
  r.ParticleBundlePath = (kContent / "bundles" / (bundle + ".bundle")).string();
  r.PrefabName = prefab;
  r.SongPath = (kContent / "songs" / song).string();
  r.AudioStartTime = "0";
  r.AudioEndTime = "30";
  r.CurrentSize = "0";
  r.IsVideo = "0";
  core->host().post({"TemplateLoader", "LoadWholeData", toJson(r)});
  return core;
}

struct Beat {
  double songTime;  // seconds into the song file
  bool rising;      // the value went above the threshold (else it fell below it)
};

// Plays Pulse on `song` for `seconds` of the frame clock and logs the beats of the particle
// synchronizer on the portrait variant's "Sparks".
std::vector<Beat> runAndLogBeats(const std::string& song, double seconds) {
  std::unique_ptr<Core> core = playTemplate("particle_pulse", "Pulse", song);
  std::vector<Beat> beats;
  SynchronizeParticle* sync = nullptr;
  float lastTimer = 0;
  const int frames = static_cast<int>(seconds * 30);
  for (int i = 0; i < frames; ++i) {
    core->step();
    if (!sync) {
      engine::Object* p = SettingController::instance->_CurrentParticle.get();
      engine::Object* sparks = p ? p->findChild("_720X1280/Sparks") : nullptr;
      sync = sparks ? sparks->getComponent<SynchronizeParticle>() : nullptr;
      if (sync) lastTimer = sync->m_timer;
      continue;
    }
    const float dt = 1.0f / 30;
    // A beat resets the timer before this frame's time is added to it.
    if (std::fabs(sync->m_timer - (lastTimer + dt)) > 1e-4f) {
      const double t = SelectMusic::instance->_AudioSource->time();
      const bool rising = sync->m_audioValue > sync->Beats;
      beats.push_back({t, rising});
      engine::log::info(engine::cat("beat at ", t, " s (", rising ? "rising" : "falling",
                                    ", value ", sync->m_audioValue, ", threshold ", sync->Beats,
                                    ")"));
    }
    lastTimer = sync->m_timer;
  }
  EXPECT_NE(sync, nullptr) << "no particle synchronizer in Pulse";
  return beats;
}

TEST(SampleTemplates, PulseAndMeterTogetherCarryEverySynchronizerKindAndALevelMeter) {
  std::set<std::string> kinds;
  bool meter = false;
  for (auto [bundle, prefab] :
       {std::pair{"particle_pulse", "Pulse"}, std::pair{"particle_meter", "Meter"}}) {
    std::unique_ptr<Core> core = playTemplate(bundle, prefab, "beat_20s.wav");
    engine::Object* p = nullptr;
    for (int i = 0; i < 60 && !p; ++i) {
      core->step();
      p = SettingController::instance->_CurrentParticle.get();
    }
    ASSERT_NE(p, nullptr) << prefab;
    for (int i = 0; i < 3; ++i) core->step();  // the adders, then their synchronizers start
    for (SoundSyncer* s : p->getComponentsInChildren<SoundSyncer>())
      kinds.insert(engine::TypeRegistry::global().find(std::type_index(typeid(*s)))->name);
    meter = meter || p->getComponentInChildren<ImageFill>() != nullptr;
  }
  EXPECT_EQ(kinds,
            (std::set<std::string>{
                "SynchronizeParticle", "SynchronizeColor", "SynchronizeFlare",
                "SynchronizeImageFill", "SynchronizeLight", "SynchronizeParticleNoice",
                "SynchronizeParticleSize", "SynchronizeParticleSpwamedSize", "SynchronizePosition",
                "SynchronizeRotation", "SynchronizeScale", "SynchronizeUiEffectToneMode",
                "SynchronizeUIGradient", "SynchronizeVibration"}));
  EXPECT_TRUE(meter);
}

// The sample songs' kicks start on every beat (0.5 s at 120 bpm, 0.6 s at 100 bpm). With the
// preview's automatic gain each kick crosses the default threshold once upwards and once down,
// also in the song whose bass is 30 dB quieter (the fixed gain of 50 never beats on it). A beat
// counts as on its kick when its song time (read after the frame that played it) is at most
// 0.15 s after the kick's start: the kick must fill the analyser's 256-sample window, the value
// reaches the synchronizer in the next frame's update, and the song has moved on by that frame's
// sound (measured: 0.100 s late at 30 frames per second, every beat).
TEST(BeatLog, ThePulseTemplatesSparksBeatOnceOnEveryKickOfTheSampleSongs) {
  constexpr double kTolerance = 0.15;
  struct Case {
    const char* song;
    double beatSeconds;
  } cases[] = {{"beat_20s.wav", 0.5}, {"beat_75s.wav", 0.6}, {"quiet_bass_20s.wav", 0.5}};
  for (const Case& c : cases) {
    const double run = 6;
    std::vector<Beat> beats = runAndLogBeats(c.song, run);
    std::vector<double> rising;
    for (const Beat& b : beats)
      if (b.rising) rising.push_back(b.songTime);
    ASSERT_GE(rising.size(), static_cast<std::size_t>((run - 2) / c.beatSeconds)) << c.song;
    for (std::size_t i = 0; i < rising.size(); ++i) {
      const double kick = std::floor(rising[i] / c.beatSeconds + 1e-6) * c.beatSeconds;
      EXPECT_LT(rising[i] - kick, kTolerance) << c.song << " beat at " << rising[i];
      // One beat per kick: none missed, none doubled.
      if (i > 0) {
        EXPECT_EQ(std::lround((rising[i] - rising[i - 1]) / c.beatSeconds), 1)
            << c.song << " beat at " << rising[i];
      }
    }
  }
}

}  // namespace
