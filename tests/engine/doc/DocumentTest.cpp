/*
 * Checks that document text becomes objects with components, field values and resolved references,
 * and that bad text is refused with an error saying where the fault lies. Slot and Holder list
 * their members in reflect, which ties the JSON field names to them. The fixture registers Holder
 * before each test, because the documents name it only by that string. The failing cases are a
 * table, run one by one through the same loader call. The last tests cover the limits of the JSON
 * parser and a load that fails halfway.
 */
#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/doc/Json.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

enum class Fit { Fit, Fill, Stretch };

// A plain record and not a component: it is reflected but not registered, and appears only as an
// element of Holder's list.
struct Slot {
  std::string label;
  Color tint;
  static void reflect(TypeBuilder<Slot>& t) {
    t.field("label", &Slot::label).field("tint", &Slot::tint);
  }
};

// Has a field of each kind the tests read: numbers, text, vector, enum, list of records and
// references. The numbers and the enum start at values other than those in the document (count 0
// against 3, fit Fit against Fill), so a field that was skipped shows up.
class Holder : public Component {
 public:
  int count = 0;
  float speed = 1;
  std::string title;
  Vec3 offset;
  Fit fit = Fit::Fit;
  std::vector<Slot> slots;
  // Both references are written as {"ref": id}. The field's type decides what the id may name: an
  // object here, a Holder component in `other`.
  Ref<Object> target;
  Ref<Holder> other;
  static void reflect(TypeBuilder<Holder>& t) {
    t.field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("title", &Holder::title)
        .field("offset", &Holder::offset)
        .field("fit", &Holder::fit)
        .field("slots", &Holder::slots)
        .field("target", &Holder::target)
        .field("other", &Holder::other);
  }
};

}  // namespace

// A specialisation can't be written inside the unnamed namespace, which is why that one closes
// above and opens again below. The names are what documents write, and their order is the order in
// which the bad_enum error lists them.
template <>
struct engine::EnumNames<Fit> {
  static constexpr std::pair<Fit, std::string_view> values[] = {
      {Fit::Fit, "Fit"}, {Fit::Fill, "Fill"}, {Fit::Stretch, "Stretch"}};
};

namespace {

struct DocumentTest : ::testing::Test {
  // Runs before every test, so within one process the same type is registered under the same name
  // repeatedly.
  void SetUp() override { registerComponent<Holder>("Holder"); }
};

TEST_F(DocumentTest, BuildsObjectsComponentsFieldsAndReferences) {
  // "target" and "other" name ids that come later in the text, under "children", so they can be
  // resolved only once those objects and components exist.
  const char* text = R"({
    "format": "orvel.document", "version": 1,
    "objects": [{
      "id": "root", "name": "Root", "layer": 5,
      "transform": {"position": [1, 2, 3], "rotation": {"euler": [0, 0, 90]}},
      "components": [{"id": "h", "type": "Holder", "fields": {
          "count": 3, "speed": 2.5, "title": "hi", "offset": [1, 0, 0], "fit": "Fill",
          "slots": [{"label": "a", "tint": "#FF000080"}], "target": {"ref": "kid"}, "other": {"ref": "h2"}}}],
      "children": [{"id": "kid", "name": "Kid", "active": false,
                    "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
                    "components": [{"id": "h2", "type": "Holder", "enabled": false}]}]
    }]})";
  auto roots = DocumentLoader::buildFromText(text, "test.json", nullptr);
  ASSERT_EQ(roots.size(), 1u);
  Object& root = *roots[0];
  EXPECT_EQ(root.layer(), 5);
  auto* h = root.getComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->count, 3);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->fit, Fit::Fill);
  ASSERT_EQ(h->slots.size(), 1u);
  // The last two digits of #FF000080 are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(h->slots[0].tint.a, 128 / 255.0, 1e-6);
  Object* kid = root.findChild("Kid");
  ASSERT_NE(kid, nullptr);
  EXPECT_FALSE(kid->activeSelf());
  EXPECT_EQ(h->target.get(), kid);
  EXPECT_EQ(h->other.get(), kid->getComponent<Holder>());
  EXPECT_FALSE(kid->getComponent<Holder>()->enabled());
  // The kid has a "rect" where the root has a "transform", and that makes its transform a
  // rectangle.
  EXPECT_TRUE(kid->transform().isRect());
}

struct BadCase {
  const char* name;
  const char* objects;   // the "objects" list
  const char* expected;  // a part of the error
};

// Derives from DocumentTest so that Holder is registered; without it the field cases would stop at
// an unknown component type.
class BadDocuments : public DocumentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadDocuments, GiveOneErrorNamingWhereItHappened) {
  std::string text = std::string(R"({"objects": )") + GetParam().objects + "}";
  try {
    DocumentLoader::buildFromText(text, "bad.json", nullptr);
    // FAIL records the failure and returns from the test, so the handler below does not see it. An
    // exception of another type isn't caught here and fails the test as well.
    FAIL() << "loaded";
  } catch (const DocumentError& e) {
    // Looks for a part of the message only, so the text around it is free to change. The file name
    // must be there in every case.
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
  }
}

// The last argument names each case after its `name`, which may hold only letters, digits and
// underscores. The expected texts also fix the form of a place: 'A/B' for a child B of A, [0] for
// a list index, .label for a record's member, and a number id without quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDocuments,
    ::testing::Values(
        BadCase{"wrong_type",
                R"([{"name": "A", "components": [{"type": "Holder", "fields": {"count": "x"}}]}])",
                "object 'A', component 'Holder', field 'count': expected an integer"},
        BadCase{"unknown_field",
                R"([{"name": "A", "components": [{"type": "Holder", "fields": {"nope": 1}}]}])",
                "field 'nope': no such field"},
        BadCase{"unknown_type", R"([{"name": "A", "components": [{"type": "Nope"}]}])",
                "unknown component type 'Nope'"},
        BadCase{"bad_enum",
                R"([{"name": "A", "components": [{"type": "Holder", "fields": {"fit": "Zoom"}}]}])",
                "'Zoom' is not one of Fit, Fill, Stretch"},
        BadCase{
            "missing_ref",
            R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "fields": {"target": {"ref": "x"}}}]}]}])",
            "object 'A/B', component 'Holder', field 'target': no object or component has id 'x'"},
        BadCase{
            "ref_wrong_kind",
            R"([{"id": "o", "name": "A", "components": [{"type": "Holder", "fields": {"other": {"ref": "o"}}}]}])",
            "id 'o' is an object, expected Holder"},
        BadCase{
            "nested_record",
            R"([{"name": "A", "components": [{"type": "Holder", "fields": {"slots": [{"label": 1}]}}]}])",
            "field 'slots': [0]: .label: expected a string"},
        BadCase{"duplicate_id", R"([{"id": 1, "name": "A"}, {"id": 1, "name": "B"}])",
                "id 1 is used twice"},
        BadCase{"duplicate_key", R"([{"name": "A", "name": "B"}])", "duplicate key 'name'"},
        BadCase{"unknown_key", R"([{"nam": "A"}])", "unknown key 'nam'"},
        BadCase{
            "assets_not_allowed",
            R"([{"name": "A", "components": [{"type": "Holder", "fields": {"title": {"asset": "x"}}}]}])",
            "expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, RefusesDeepNestingAndOversizedInputBeforeBuildingATree) {
  // The brackets are balanced, so this is well-formed JSON and only a limit can refuse it.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_THROW(parseJson(deep, "deep"), JsonError);
  // 2u << 20 is 2,097,152 characters between two quotes: one valid string, refused for its size
  // alone.
  std::string big = "\"" + std::string(2u << 20, 'a') + "\"";
  EXPECT_THROW(parseJson(big, "big"), JsonError);
  try {
    parseJson("{\"a\": 1,}", "comma.json");
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_NE(std::string(e.what()).find("comma.json"), std::string::npos);
  }
  // Duplicate keys are an error in documents, as the duplicate_key case shows. With the option off
  // the later value wins, here 2.
  EXPECT_EQ(parseJson(R"({"a": 1, "a": 2})", "rec", {.rejectDuplicateKeys = false})["a"], 2);
}

TEST_F(DocumentTest, AFailedLoadAddsNothingToTheWorld) {
  World world;
  // The good object comes first, so it can already be built when the unknown type of the second
  // one ends the load.
  const char* text =
      R"({"objects": [{"name": "Good"}, {"name": "Bad", "components": [{"type": "Nope"}]}]})";
  EXPECT_THROW(DocumentLoader::buildFromText(text, "half.json", nullptr), DocumentError);
  EXPECT_EQ(world.activeScene().rootCount(), 0u);
}

}  // namespace
