// Event calls bound in documents: argument sources, receivers by type or by method, copies,
// and calls that cannot run (logged, never thrown).
#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventCallCheck.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/UiTypes.h"

using namespace engine;

namespace {

// Fires UiEvent calls at a component that writes down, as strings, which of its methods ran and
// with what value. The fixture registers the component types and puts one recorder on an object;
// call() builds an EventCall aimed at it, and most tests push such calls into an event, invoke it
// and compare the seen list. problem() and EventCallCheck examine calls without making them. The
// last test takes the longer path: a JSON document binds the calls, the tree is adopted and
// instantiated, and pressing the copy's button fires them.
class Recorder : public Component {
 public:
  std::vector<std::string> seen;
  void ping() { seen.push_back("ping"); }
  void text(std::string s) { seen.push_back("text " + s); }
  void number(int v) { seen.push_back("int " + std::to_string(v)); }
  void amount(float v) { seen.push_back("float " + std::to_string(v)); }
  void flag(bool v) { seen.push_back(v ? "bool true" : "bool false"); }
  // Destroys the owner, and this component with it, while its own method is still running, so
  // nothing may touch a member after this line.
  void selfDestruct() { world()->destroyImmediate(&object()); }
  // Event calls find methods by the names given here; a C++ method left off this list cannot be
  // bound.
  static void reflect(TypeBuilder<Recorder>& b) {
    b.method("ping", &Recorder::ping)
        .method("text", &Recorder::text)
        .method("number", &Recorder::number)
        .method("amount", &Recorder::amount)
        .method("flag", &Recorder::flag)
        .method("selfDestruct", &Recorder::selfDestruct);
  }
};

class OtherRecorder : public Recorder {};

struct EventCallTest : ::testing::Test {
  World world;
  Object* target = nullptr;
  Recorder* rec = nullptr;
  void SetUp() override {
    registerUiTypes();
    registerComponent<Recorder>("Recorder");
    // The second template argument names the base type. OtherRecorder lists no methods itself, yet
    // a call still finds ping on it.
    registerComponent<OtherRecorder, Recorder>("OtherRecorder");
    target = world.createObject("Target");
    rec = target->addComponent<Recorder>();
  }
  // Fills all four constants whatever the argument source is, so a call that reads the wrong one
  // records a visibly different string.
  EventCall call(std::string method, CallArgument arg = CallArgument::Event,
                 std::string component = "Recorder") {
    EventCall c;
    c.target = target;
    c.component = std::move(component);
    c.method = std::move(method);
    c.argument = arg;
    c.stringValue = "abc";
    c.intValue = -3;
    c.floatValue = 0.5f;
    c.boolValue = true;
    return c;
  }
};

TEST_F(EventCallTest, ArgumentsComeFromTheEventOrTheCall) {
  struct Case {
    std::string method;
    CallArgument arg;
    std::function<void(EventCall&)> fire;
    std::vector<std::string> expected;
  };
  // The type of v picks the event type: value(2.5f) fires a UiEvent<float>. Strings are therefore
  // wrapped in std::string, since a bare literal would give a UiEvent<const char*>.
  auto value = [](auto v) {
    return [v](EventCall& c) {
      UiEvent<decltype(v)> e;
      e.calls.push_back(c);
      e.invoke(v);
    };
  };
  auto none = [](EventCall& c) {
    UiEvent<> e;
    e.calls.push_back(c);
    e.invoke();
  };
  // Conversions follow the value as well as the type: 3.0 reaches an int method as 3, while 0.5 is
  // not rounded and makes no call. A constant source ignores what the event carries, so String
  // with an event value of 1.0 still records "abc".
  const std::vector<Case> cases = {
      {"ping", CallArgument::Event, none, {"ping"}},
      {"ping", CallArgument::Event, value(2.5f), {"ping"}},  // a method without argument ignores it
      {"amount", CallArgument::Event, value(2.5f), {"float 2.500000"}},
      {"number",
       CallArgument::Event,
       value(3.0f),
       {"int 3"}},  // whole slider values reach int methods
      {"text", CallArgument::Event, value(std::string("typed")), {"text typed"}},
      {"flag", CallArgument::Event, value(false), {"bool false"}},
      {"text", CallArgument::Event, value(false), {"text false"}},
      {"text", CallArgument::String, value(1.0f), {"text abc"}},
      {"number", CallArgument::Int, none, {"int -3"}},
      {"amount", CallArgument::Float, none, {"float 0.500000"}},
      {"flag", CallArgument::Bool, none, {"bool true"}},
      // Not made (logged): no value to give, or a value the method cannot read.
      {"text", CallArgument::Event, none, {}},
      {"text", CallArgument::None, none, {}},
      {"number", CallArgument::Event, value(0.5f), {}},
      {"missing", CallArgument::Event, none, {}},
  };
  for (const auto& c : cases) {
    // The cases share one recorder; without this, entries of earlier cases would show up in later
    // ones.
    rec->seen.clear();
    EventCall ec = call(c.method, c.arg);
    c.fire(ec);
    EXPECT_EQ(rec->seen, c.expected) << c.method << " " << enumName(c.arg);
  }
}

TEST_F(EventCallTest, ReceiversByTypeOrByMethod) {
  // Added after rec, so rec stays the first component of the base type, which the second half of
  // the test relies on.
  auto* other = target->addComponent<OtherRecorder>();
  UiEvent<> e;
  e.calls.push_back(call("ping", CallArgument::Event, "OtherRecorder"));
  e.invoke();
  EXPECT_TRUE(rec->seen.empty());
  EXPECT_EQ(other->seen.size(), 1u);

  // A named base type takes the first component of that kind; "" takes every one with the method.
  e.calls = {call("ping", CallArgument::Event, "Recorder"), call("ping", CallArgument::Event, "")};
  // rec gets one ping from each call, 0 + 2 = 2. The other one had 1 and gets only the call with
  // the empty type name, 1 + 1 = 2; it would reach 3 if the call naming Recorder went to both.
  e.invoke();
  EXPECT_EQ(rec->seen.size(), 2u);
  EXPECT_EQ(other->seen.size(), 2u);

  // The parameter is the kind of value the event would supply, and an empty result means the call
  // can run. Button is a registered type, but the target has no such component, so that is a
  // problem too.
  EXPECT_EQ(call("ping").problem(ArgKind::None), "");
  EXPECT_EQ(call("text").problem(ArgKind::String), "");
  EXPECT_NE(call("text").problem(ArgKind::None), "");
  EXPECT_NE(call("text", CallArgument::None).problem(ArgKind::String), "");
  EXPECT_NE(call("nothing").problem(ArgKind::None), "");
  EXPECT_NE(call("ping", CallArgument::Event, "NoSuchType").problem(ArgKind::None), "");
  EXPECT_NE(call("ping", CallArgument::Event, "Button").problem(ArgKind::None), "");
}

TEST_F(EventCallTest, InactiveOrDestroyedTargetsAreSkipped) {
  UiEvent<> e;
  e.calls.push_back(call("ping"));
  target->setActive(false);
  e.invoke();
  EXPECT_TRUE(rec->seen.empty());
  target->setActive(true);
  // A receiver that destroys its own object, with a listener after it.
  e.calls = {call("selfDestruct"), call("ping")};
  int listened = 0;
  e.addListener([&] { ++listened; });
  // The ping after selfDestruct loses its target halfway through the invoke, and the listener must
  // still run. The fixture's target and rec pointers must not be used after this, so the checks go
  // through world.find() and the counter.
  e.invoke();
  EXPECT_EQ(world.find("Target"), nullptr);
  EXPECT_EQ(listened, 1);
  e.invoke();  // the target is gone now
  EXPECT_EQ(listened, 2);
}

TEST_F(EventCallTest, ListenersAreRunTimeOnlyAndMayRemoveThemselves) {
  UiEvent<int> e;
  std::vector<int> got;
  int self = 0;
  // The id exists only once addListener() returns. The lambda captures self by reference, so it
  // reads the final id when the event fires.
  self = e.addListener([&](int v) {
    got.push_back(v);
    e.removeListener(self);
  });
  e.addListener([&](int v) { got.push_back(v * 10); });
  e.addListener([](int) { throw std::runtime_error("listener failure"); });
  e.invoke(1);
  e.invoke(2);
  // The first invoke records 1 from the listener that then removes itself, and 10 from the second;
  // the next invoke adds only 20. The throwing listener neither stops the event nor lets its
  // exception out of invoke().
  EXPECT_EQ(got, (std::vector<int>{1, 10, 20}));

  UiEvent<int> copy = e;
  // Two listeners are still on e at this point, so zero shows that copying leaves them behind.
  EXPECT_EQ(copy.listenerCount(), 0u);
  e.removeAllListeners();
  EXPECT_EQ(e.listenerCount(), 0u);
}

TEST_F(EventCallTest, DocumentsBindEventsAndCopiesRetargetThem) {
  const char* text = R"({"objects": [{
      "id": "root", "name": "Panel",
      "components": [{"type": "Recorder"}],
      "children": [{"name": "Go", "rect": {},
        "components": [{"type": "Button", "fields": {"onClick": [
            {"target": {"ref": "root"}, "component": "Recorder", "method": "number",
             "argument": "Int", "intValue": 7},
            {"target": {"ref": "root"}, "method": "ping"}]}}]}]}]})";
  auto roots = DocumentLoader::buildFromText(text, "panel.json", nullptr);
  ASSERT_EQ(roots.size(), 1u);
  Object* panel = world.adopt(std::move(roots[0]));
  // Instantiating must point the calls at the copied root. Pressing the copy's button therefore
  // fills the copy's recorder in binding order, and the original's stays empty.
  Object* copy = world.instantiate(*panel);
  copy->findChild("Go")->getComponent<Button>()->press();
  EXPECT_EQ(copy->getComponent<Recorder>()->seen, (std::vector<std::string>{"int 7", "ping"}));
  EXPECT_TRUE(panel->getComponent<Recorder>()->seen.empty());

  // Breaks just the copy's second call, which the expected message reports with its zero-based
  // index; the intact first call adds no entry.
  copy->findChild("Go")->getComponent<Button>()->onClick.calls[1].method = "pong";
  EXPECT_EQ(EventCallCheck::problems(*panel), std::vector<std::string>{});
  EXPECT_EQ(EventCallCheck::problems(*copy),
            std::vector<std::string>{
                "Panel/Go: Button.onClick[1]: no component of 'Panel' has a method 'pong'"});

  const char* bad = R"({"objects": [{"name": "B", "components": [{"type": "Button", "fields": {
      "onClick": [{"target": {"ref": "x"}, "method": "ping", "argument": "Sometimes"}]}}]}]})";
  try {
    DocumentLoader::buildFromText(bad, "bad.json", nullptr);
    FAIL() << "a bad argument source must be refused";
  } catch (const DocumentError& e) {
    // The reference "x" names no object in this document either, so looking for "Sometimes" makes
    // sure that the argument source is what was refused.
    EXPECT_NE(std::string(e.what()).find("Sometimes"), std::string::npos) << e.what();
  }
}

}  // namespace
