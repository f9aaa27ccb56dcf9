// The recording driver's fixed choices: picture size by aspect and quality, bitrate by quality
// and device, the file name's date-time, and which camera is recorded.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "orvel/export/ReplayCam.h"

using VarnexLumo::ReplayCam;

namespace {

// Calls static ReplayCam functions with hand-picked inputs and compares the results with literal
// expected values, so a changed table entry fails on its own row. Size and bitrate cases run in
// loops whose trace names the failing row, and file names are built from calendar fields set by
// hand, never from the current time. The camera test instead builds one small world and changes it
// step by step, so its checks depend on their order.
TEST(RecordTables, SizeByAspectAndQuality) {
  struct Case {
    const char* aspect;
    int quality, width, height;
  };
  const Case cases[] = {
      {"0", 720, 720, 1280},
      {"0", 480, 480, 854},
      {"0", 360, 360, 640},  //
      {"1", 720, 720, 900},
      {"1", 480, 480, 600},
      {"1", 360, 360, 450},  //
      {"2", 720, 720, 720},
      {"2", 480, 480, 480},
      {"2", 360, 360, 360},  //
      {"3", 720, 1280, 720},
      {"3", 480, 854, 480},
      {"3", 360, 640, 360},  //
      // Anything else keeps the scene's size.
      {"0", 1080, 0, 0},
      {"3", 0, 0, 0},
      {"4", 720, 0, 0},
      {"", 480, 0, 0},
      {"01", 720, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.aspect << " @ " << c.quality);
    // The aspect code is matched as text: "01" yields 0 x 0 although "1" is a known code.
    ReplayCam::Size s = ReplayCam::recordingSize(c.aspect, c.quality);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
  }
}

TEST(RecordTables, BitrateByQualityAndDevice) {
  struct Case {
    int quality;
    bool capable;
    std::int64_t bitrate;
  };
  // The last two rows use unlisted qualities, 1080 and 0, and expect the 1234 handed in as the
  // fallback.
  const Case cases[] = {{720, true, 2502895},  {720, false, 5909760}, {480, true, 1689457},
                        {480, false, 4500000}, {360, true, 844727},   {360, false, 3000000},
                        {1080, true, 1234},    {0, false, 1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quality << (c.capable ? " capable" : ""));
    EXPECT_EQ(ReplayCam::videoBitrate(c.quality, c.capable, 1234), c.bitrate);
  }
  // A desktop takes the right-hand column.
  EXPECT_FALSE(ReplayCam::capableDevice());
}

TEST(RecordTables, FileNameUsesTheTwelveHourClockWithoutMarker) {
  auto at = [](int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return ReplayCam::fileNameFor(t);
  };
  // The date is written day, month, year: 23 December 2026 gives 231226, and 15:04:05 gives
  // 030405.
  EXPECT_EQ(at(2026, 12, 23, 15, 4, 5), "Orvel music video-231226-030405.mp4");
  EXPECT_EQ(at(2026, 12, 23, 3, 4, 5), at(2026, 12, 23, 15, 4, 5));
  // Midnight is written as hour 12, not 00.
  EXPECT_EQ(at(2027, 1, 2, 0, 0, 9), "Orvel music video-020127-120009.mp4");
  EXPECT_EQ(at(2030, 6, 30, 12, 59, 59), "Orvel music video-300630-125959.mp4");
}

TEST(RecordCamera, TheMarkedCameraElseTheFirstScreenCamera) {
  engine::World world;
  auto camera = [&](const char* name, float depth) {
    auto* c = world.createObject(name)->addComponent<engine::Camera>();
    c->depth = depth;
    return c;
  };
  // Its depth of -5 is the lowest, so it would win over Early's -1 if cameras drawing to a texture
  // were not passed over.
  auto* offscreen = camera("Offscreen", -5);
  offscreen->targetTexture = std::make_shared<engine::RenderTexture>(16, 16);
  auto* late = camera("Late", 2);
  auto* early = camera("Early", -1);
  EXPECT_EQ(engine::Camera::main(world), early);
  late->isMain = true;
  EXPECT_EQ(engine::Camera::main(world), late);
  // Late keeps its mark, but a disabled camera is not chosen, so the choice falls back to depth.
  late->setEnabled(false);
  EXPECT_EQ(engine::Camera::main(world), early);
  early->object().setActive(false);
  // Only Offscreen is still active here, and it is no substitute: the result is null.
  EXPECT_EQ(engine::Camera::main(world), nullptr);
}

}  // namespace
