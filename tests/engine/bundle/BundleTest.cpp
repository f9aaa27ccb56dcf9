/*
 * Checks that bundles, zip archives with a manifest, open, load objects and fail with useful
 * messages. The fixture packs small archives into a folder of its own, and tests open them either
 * directly, where errors are thrown, or through operations, where errors are stored in the result.
 * With an operation pump on a world, started work completes when that world steps. Objects loaded
 * from a bundle are templates, and instances made from them must outlive the bundle's release.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/archive/ZipWriter.h"
#include "engine/bundle/Bundle.h"
#include "engine/io/FileRequest.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// A minimal component whose one reflected field refers to an asset, so loading a document also has
// to resolve an entry of the bundle.
class Label : public Component {
 public:
  std::shared_ptr<TextAsset> text;
  static void reflect(TypeBuilder<Label>& t) { t.field("text", &Label::text); }
};

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

struct BundleTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    // Registration has to come before a document is loaded, since an unregistered component type
    // makes the load fail.
    registerComponent<Label>("Label");
    registerDocumentAssetLoaders();
    // Named after the running test, so different tests of this fixture do not share or delete each
    // other's files.
    dir = std::filesystem::temp_directory_path() /
          ("orvel-bundle-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path pack(const std::string& name, const std::string& manifest,
                             std::vector<std::pair<std::string, std::string>> entries) {
    ZipWriter w;
    // An empty manifest argument leaves the entry out altogether, which is how the no_manifest
    // case is made.
    if (!manifest.empty()) w.addBytes("manifest.json", bytesOf(manifest));
    for (auto& [n, t] : entries) w.addBytes(n, bytesOf(t));
    auto path = dir / name;
    w.writeFile(path);
    return path;
  }
  std::filesystem::path good() {
    // The manifest maps the name Root to its document, and the Label on the child Title names the
    // text entry by its path in the archive.
    return pack(
        "good.bundle",
        R"({"format": "orvel.bundle", "version": 1, "name": "Good", "kind": "particle", "main": "Root",
                    "objects": {"Root": "objects/Root.json"}})",
        {{"objects/Root.json",
          R"({"objects": [{"name": "Root", "children": [{"name": "Title", "components": [{"type": "Label", "fields": {"text": {"asset": "texts/title.txt"}}}]}]}]})"},
         {"texts/title.txt", "Hello"}});
  }
};

TEST_F(BundleTest, OpensAsynchronouslyLoadsTheMainObjectAndInstantiatesIt) {
  World world;
  OperationPump pump(world, true);
  auto open = BundleOpenOperation::start(good());
  // With the pump in place, start returns before the bundle is open; the step below finishes it.
  EXPECT_FALSE(open->isDone());
  world.step();
  ASSERT_TRUE(open->ok()) << open->error();
  auto bundle = open->bundle();
  EXPECT_EQ(bundle->manifest().kind, "particle");
  auto load = BundleObjectOperation::start(bundle, "");
  world.step();
  ASSERT_TRUE(load->isDone());
  ASSERT_TRUE(load->error().empty()) << load->error();
  auto tmpl = load->object();
  Object* a = world.instantiate(*tmpl->root());
  // A second instance of the same template, to show that instances share the loaded asset and do
  // not each load a copy.
  Object* b = world.instantiate(*tmpl->root());
  auto* la = a->findChild("Title")->getComponent<Label>();
  auto* lb = b->findChild("Title")->getComponent<Label>();
  EXPECT_EQ(la->text->text, "Hello");
  EXPECT_EQ(la->text, lb->text);  // one asset, shared

  bundle->release(false);  // kept: still instantiable
  EXPECT_NE(tmpl->root(), nullptr);
  world.instantiate(*tmpl->root());
  // Release without destroying keeps templates already handed out, but the bundle itself can load
  // nothing more, not even an object it loaded before.
  EXPECT_THROW(bundle->loadObject("Root"), std::runtime_error);
}

TEST_F(BundleTest, ReleaseWithDestroyEmptiesTheTemplatesButLeavesInstances) {
  World world;
  auto bundle = Bundle::open(good());
  auto tmpl = bundle->loadObject("Root");
  Object* inst = world.instantiate(*tmpl->root());
  // Destroying empties the template through the pointer the caller still holds. The instance keeps
  // its text because its component shares ownership of the asset.
  bundle->release(true);
  EXPECT_EQ(tmpl->root(), nullptr);
  EXPECT_EQ(inst->findChild("Title")->getComponent<Label>()->text->text, "Hello");
}

struct BadBundle {
  const char* name;
  const char* manifest;
  std::vector<std::pair<std::string, std::string>> entries;
  // A fragment that the error message must contain, not the whole message.
  const char* expected;
};

TEST_F(BundleTest, BadBundlesGiveClearErrors) {
  const std::string doc = R"({"objects": [{"name": "R"}]})";
  // Every archive here is a valid zip with a single thing wrong, so the message can be tied to
  // that fault. The last one names a main object its list does not contain.
  std::vector<BadBundle> cases = {
      {"no_manifest", "", {{"a.json", doc}}, "no manifest.json"},
      {"not_json", "{", {}, "manifest.json"},
      {"wrong_format", R"({"format": "zip", "version": 1, "objects": {}})", {}, "\"format\""},
      {"future_version",
       R"({"format": "orvel.bundle", "version": 9, "objects": {}})",
       {},
       "newer than"},
      {"missing_entry",
       R"({"format": "orvel.bundle", "version": 1, "objects": {"R": "objects/R.json"}})",
       {},
       "missing entry"},
      {"main_unlisted",
       R"({"format": "orvel.bundle", "version": 1, "main": "X", "objects": {}})",
       {},
       "main object 'X'"},
  };
  for (auto& c : cases) {
    auto path = pack(std::string(c.name) + ".bundle", c.manifest, c.entries);
    try {
      Bundle::open(path);
      // Records the failure and carries on, so one bundle that opens wrongly does not hide the
      // results of the remaining cases.
      ADD_FAILURE() << c.name << " opened";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // Not a zip at all, and a missing file: the asynchronous open reports, nothing throws.
  std::ofstream(dir / "text.bundle") << "hello";
  // No pump exists in this test, and both operations are already done when start returns, with the
  // error stored in them.
  for (auto p : {dir / "text.bundle", dir / "absent.bundle"}) {
    auto op = BundleOpenOperation::start(p);
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->ok());
    EXPECT_FALSE(op->error().empty());
  }
  // A document that does not build: the object load fails, naming the object.
  auto path = pack(
      "bad_doc.bundle", R"({"format": "orvel.bundle", "version": 1, "objects": {"R": "o.json"}})",
      {{"o.json", R"({"objects": [{"name": "R", "components": [{"type": "Nope"}]}]})"}});
  // Opening succeeds because the listed entry exists; the unknown component type only comes to
  // light when loadObject builds the document.
  auto bundle = Bundle::open(path);
  try {
    bundle->loadObject("R");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("unknown component type 'Nope'"), std::string::npos)
        << e.what();
  }
}

TEST(FileRequest, ReadsFileUrlsOnlyAndReportsErrors) {
  // Percent escapes are decoded in file URLs, while a plain path passes through as it is. An
  // escaped zero byte is refused, as it would cut the path short in C file calls.
  EXPECT_EQ(FileRequest::pathFromUrl("file:///tmp/a%20b.jpg"), "/tmp/a b.jpg");
  EXPECT_EQ(FileRequest::pathFromUrl("/plain/path"), "/plain/path");
  EXPECT_THROW(FileRequest::pathFromUrl("http://x/y"), std::invalid_argument);
  EXPECT_THROW(FileRequest::pathFromUrl("file:///a%00b"), std::invalid_argument);
  auto path = std::filesystem::temp_directory_path() / "orvel-file-request.txt";
  // The temporary stream closes at the end of the statement, so the three bytes are on disk before
  // the request starts.
  std::ofstream(path) << "abc";
  World world;
  OperationPump pump(world, true);
  auto ok = FileRequest::get("file://" + path.string());
  auto missing = FileRequest::get("file:///nonexistent/orvel");
  auto remote = FileRequest::get("https://example.invalid/x");
  EXPECT_FALSE(ok->isDone());
  world.step();
  ASSERT_TRUE(ok->ok()) << ok->error();
  EXPECT_EQ(ok->bytes().size(), 3u);
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->ok());
  // An unsupported scheme is reported through the request's error, whereas pathFromUrl throws for
  // the same kind of URL.
  EXPECT_NE(remote->error().find("only file://"), std::string::npos);
  std::filesystem::remove(path);
}

}  // namespace
