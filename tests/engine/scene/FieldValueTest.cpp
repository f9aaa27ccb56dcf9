/*
 * Sets and reads component fields by name through the reflection table, and checks each refusal's
 * exact message. A table of cases runs against one component, so every row starts from what the
 * rows before it stored. The change hook writes down the names it is told, and that list is
 * compared with the stores that succeeded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

enum class Mode { Off, Slow, Fast };

}  // namespace

// A specialization has to stand in the template's own namespace and before the first use that
// would instantiate it, so the anonymous namespace is closed around it. These strings are what a
// set accepts, and their order is the order in the "expected one of" message.
template <>
struct engine::EnumNames<Mode> {
  static constexpr std::pair<Mode, std::string_view> values[] = {
      {Mode::Off, "off"}, {Mode::Slow, "slow"}, {Mode::Fast, "fast"}};
};

namespace {

class Gauge : public Component {
 public:
  bool on = false;
  signed char small = 0;
  float level = 0;
  double precise = 0;
  std::string label;
  Mode mode = Mode::Off;
  Vec3 offset;
  Color tint;
  Ref<Object> target;
  std::vector<std::string> changes;
  void fieldChanged(std::string_view f) { changes.emplace_back(f); }
  static void reflect(TypeBuilder<Gauge>& t) {
    t.field("on", &Gauge::on)
        .field("small", &Gauge::small)
        .field("level", &Gauge::level)
        .field("precise", &Gauge::precise)
        .field("label", &Gauge::label)
        .field("mode", &Gauge::mode)
        .field("offset", &Gauge::offset)
        .field("tint", &Gauge::tint)
        .field("target", &Gauge::target)
        .onChange(&Gauge::fieldChanged);
  }
};

// Adds no fields, so each name in the table is found through the registered base, while the
// message for a missing field names this derived type.
class BigGauge : public Gauge {};

TEST(FieldValue, SetByNameStoresTheValueOrSaysWhyNotAndTellsTheHookOnlyOfStores) {
  registerComponent<Gauge>("Gauge");
  registerComponent<BigGauge, Gauge>("BigGauge");
  World world;
  auto* g = world.createObject("g")->addComponent<BigGauge>();
  struct Case {
    const char* field;
    Value value;
    const char* error;  // empty: stored, and read back as given
  };
  // The limits of signed char are tried from both sides: -128 is the lowest value it holds, and
  // 128 is one above the highest.
  const Case cases[] = {
      {"on", true, ""},
      {"on", 1, "on: expected true or false"},
      {"small", -128, ""},
      {"small", 128, "small: integer out of range"},
      {"small", 2.0, "small: expected an integer"},
      {"level", 0.25f, ""},
      {"level", 3, ""},  // an integer is a number, read back as one
      {"precise", 0.1, ""},
      {"label", "hello", ""},
      {"label", false, "label: expected a string"},
      {"mode", "fast", ""},
      {"mode", "faster", "mode: expected one of off, slow, fast"},
      {"offset", Value::Floats{1, 2, 3}, ""},
      {"offset", Value::Floats{1, 2}, "offset: expected a list of 3 numbers"},
      {"tint", Value::Floats{0.5f, 0.25f, 1, 1}, ""},
      {"target", "g", "target: not a plain value"},
      {"missing", 1, "BigGauge has no field 'missing'"},
  };
  std::vector<std::string> stored;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const Value before = getField(g, c.field);
    EXPECT_EQ(setField(g, c.field, c.value), c.error);
    const Value after = getField(g, c.field);
    if (*c.error) {
      // A refused value must leave the field as it was, not half written or reset.
      EXPECT_EQ(after.data, before.data);
      continue;
    }
    stored.emplace_back(c.field);
    // Numbers are compared by value, since the integer 3 goes into a float field and need not read
    // back as the same kind of Value.
    if (auto n = c.value.number())
      EXPECT_EQ(after.number(), n);
    else
      EXPECT_EQ(after.data, c.value.data);
  }
  // The hook must have run once for each store, in order, and never for a refusal. "level"
  // therefore appears twice.
  EXPECT_EQ(g->changes, stored);
  EXPECT_EQ(g->small, -128);
  EXPECT_EQ(g->mode, Mode::Fast);
  EXPECT_FLOAT_EQ(g->offset.y, 2);
  EXPECT_DOUBLE_EQ(g->precise, 0.1);  // not narrowed through a float
  EXPECT_TRUE(getField(g, "target").empty());
  EXPECT_TRUE(getField(nullptr, "on").empty());
  // With no component, a read gives an empty value and a set gives an error text, so neither call
  // needs a null check before it.
  EXPECT_FALSE(setField(nullptr, "on", true).empty());
}

}  // namespace
