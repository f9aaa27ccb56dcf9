/*
 * Checks how host messages become records and how calls go back out to the host. The record tests
 * feed JSON text to the parsers and look at the fields, the error text or the text written back.
 * The call test puts a memory sink behind a bridge, so each outgoing call can be read back with
 * its class and arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Limits.h"

#include "engine/host/HostBridge.h"
#include "engine/scene/World.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/HostRecords.h"

using namespace orvel;

namespace {

TEST(HostRecords, MissingKeysReadEmptyUnknownKeysAreIgnoredAndRoundTrip) {
  // The 5 in imagesPath is dropped and its neighbours keep their order, so three entries give two
  // paths.
  auto r = parseUserData(R"({"imagesPath": ["/a.jpg", 5, "/b.jpg"], "PrefabName": "P", "Extra": 1,
                             "AudioStartTime": 10, "CurrentSize": "1"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->imagesPath, (std::vector<std::string>{"/a.jpg", "/b.jpg"}));
  EXPECT_EQ(r->PrefabName, "P");
  EXPECT_EQ(r->AudioStartTime, "");  // a number where the host writes text reads as empty
  EXPECT_EQ(r->SongPath, "");
  // Comparing the two serialised texts covers every field that toJson writes, without listing them
  // here.
  auto again = parseUserData(toJson(*r));
  ASSERT_TRUE(again);
  EXPECT_EQ(toJson(*again), toJson(*r));

  auto e = parseEditableTextData(R"({"_myTextData_particle": {"data": ["Happy", "Birthday"]}})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->_myTextData_particle.data.size(), 2u);
  EXPECT_TRUE(e->_myTextData_Title.data.empty());
}

TEST(HostRecords, TextThatIsNotAJsonObjectIsAnError) {
  // "[1, 2]" and "\"text\"" are valid JSON, so they fail for not being objects; the last entry is
  // cut off after its key.
  for (const char* bad : {"", "not json", "[1, 2]", "\"text\"", "{\"a\": "}) {
    std::string error;
    EXPECT_FALSE(parseUserData(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_TRUE(isFlagSet("1"));
  EXPECT_FALSE(isFlagSet("true"));
  EXPECT_FALSE(isFlagSet(" 1"));
}

// Every photo list a record carries is bounded; one over the bound refuses the record by name.
TEST(HostRecords, APhotoListOverTheLimitRefusesTheRecordNamingTheField) {
  struct Case {
    const char* key;
    // Reducing each parser's result to a bool lets parsers of different record types share one
    // table.
    std::function<bool(const std::string&, std::string*)> parse;
  };
  const Case cases[] = {
      {"imagesPath",
       [](const std::string& t, std::string* e) { return parseUserData(t, e).has_value(); }},
      {"ImagesPath", [](const std::string& t,
                        std::string* e) { return parseMultipleImagesData(t, e).has_value(); }},
      {"ImagesPath",
       [](const std::string& t, std::string* e) {
         return parseFastTransitionImagesData(t, e).has_value();
       }},
  };
  for (const Case& c : cases) {
    // Both sides of the bound are tried: exactly the maximum must parse, and one more must fail.
    for (std::size_t n :
         {engine::limits::kTemplateMaxPhotos, engine::limits::kTemplateMaxPhotos + 1}) {
      SCOPED_TRACE(std::string(c.key) + " " + std::to_string(n));
      nlohmann::json record = {{c.key, std::vector<std::string>(n, "/p.jpg")}};
      std::string error;
      const bool ok = c.parse(record.dump(), &error);
      EXPECT_EQ(ok, n <= engine::limits::kTemplateMaxPhotos);
      if (!ok) {
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
      }
    }
  }
}

TEST(HostCalls, GoToTheirBridgeClassWithTheActivityFirstExceptInitilizeAppData) {
  engine::World world;
  engine::HostBridge bridge(world);
  auto sink = std::make_shared<engine::MemoryHostSink>();
  // The sink is shared with the test, which reads the recorded calls from it after the bridge has
  // used it.
  bridge.setSink(sink);
  EXPECT_TRUE(hostCall("InitilizeAppData", {"a", "b"}));
  EXPECT_TRUE(hostCall("LuanchApp", {}));
  EXPECT_TRUE(hostCall("openTextController", {"2"}));
  ASSERT_EQ(sink->calls.size(), 3u);
  EXPECT_EQ(sink->calls[0].className, kPluginClass);
  EXPECT_EQ(sink->calls[0].args, (std::vector<std::string>{"a", "b"}));
  // LuanchApp was given no arguments, so the single one seen here was put in front by hostCall.
  EXPECT_EQ(sink->calls[1].args, (std::vector<std::string>{"currentActivity"}));
  EXPECT_EQ(sink->calls[2].className, kCallingClass);
  bridge.setSink(nullptr);
  EXPECT_FALSE(hostCall("LuanchApp", {}, "Error Launch1 "));  // logged, not thrown
}

}  // namespace
