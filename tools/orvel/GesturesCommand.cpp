// orvel gestures: a touch script played headless through a pan, a pinch and a rotation
// recogniser, every recognised and completed event printed as a JSON line on stdout, to try
// scripts and recogniser settings without a scene.
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "Args.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/gestures/PanRecognizer.h"
#include "engine/gestures/PinchRecognizer.h"
#include "engine/gestures/RotationRecognizer.h"
#include "engine/gestures/TouchScript.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"

namespace orvel::cli {

namespace {

// States other than the four named here print as "possible", so a line still carries a readable
// state if a recogniser reports from one of them.
const char* stateName(engine::GestureState s) {
  switch (s) {
    case engine::GestureState::Began:
      return "began";
    case engine::GestureState::Changed:
      return "changed";
    case engine::GestureState::Ended:
      return "ended";
    case engine::GestureState::Canceled:
      return "canceled";
    default:
      return "possible";
  }
}

// Four decimals, worked out in double so the JSON prints short numbers: 0.1f widens to
// 0.10000000149, times 1e4 rounds to 1000, and the division gives 0.1.
double rounded(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; }

}  // namespace

// The callbacks below capture this function's locals by reference, so the recognisers must not
// report once it has returned.
int gesturesCommand(const Args& args) {
  if (args.positional().size() != 1) throw UsageError("gestures takes one touch script");
  auto script = engine::TouchScript::load(args.positional()[0]);
  engine::World world;
  engine::TouchInput touches(world);
  engine::GestureSystem gestures(world);
  gestures.setDotsPerInch(
      static_cast<float>(args.number("dpi", engine::GestureSystem::kDefaultDotsPerInch, 1, 10000)));

  auto pan = std::make_shared<engine::PanRecognizer>();
  // Each option falls back to the recogniser's own current value, so a run without options tries
  // its built-in settings.
  pan->setTouchRange(static_cast<int>(args.number("pan-min", pan->minimumTouches(), 1, 10)),
                     static_cast<int>(args.number("pan-max", pan->maximumTouches(), 1, 10)));
  pan->setStartDistance(static_cast<float>(args.number("pan-start", pan->startDistance(), 0, 100)));
  auto pinch = std::make_shared<engine::PinchRecognizer>();
  auto rotation = std::make_shared<engine::RotationRecognizer>();

  auto print = [&](const char* gesture, const char* event, engine::GestureRecognizer& r,
                   nlohmann::ordered_json deltas) {
    // An ordered object keeps the keys as inserted: frame, gesture, event, state, then the deltas.
    nlohmann::ordered_json line = {{"frame", world.frameCount()},
                                   {"gesture", gesture},
                                   {"event", event},
                                   {"state", stateName(r.state())}};
    // Completed events pass {}, which makes a null value, and update() throws on anything but an
    // object, so the deltas are merged for recognised events alone.
    if (std::string(event) == "recognized") line.update(deltas);
    std::cout << line.dump() << "\n";
  };
  pan->onRecognized([&](engine::GestureRecognizer& r) {
    print("pan", "recognized", r,
          {{"deltaX", rounded(pan->deltaTranslation().x)},
           {"deltaY", rounded(pan->deltaTranslation().y)}});
  });
  pinch->onRecognized([&](engine::GestureRecognizer& r) {
    print("pinch", "recognized", r, {{"deltaScale", rounded(pinch->deltaScale())}});
  });
  rotation->onRecognized([&](engine::GestureRecognizer& r) {
    print("rotation", "recognized", r, {{"deltaRotation", rounded(rotation->deltaRotation())}});
  });
  pan->onCompleted([&](engine::GestureRecognizer& r) { print("pan", "completed", r, {}); });
  pinch->onCompleted([&](engine::GestureRecognizer& r) { print("pinch", "completed", r, {}); });
  rotation->onCompleted(
      [&](engine::GestureRecognizer& r) { print("rotation", "completed", r, {}); });
  gestures.add(pan);
  gestures.add(pinch);
  gestures.add(rotation);

  // Touches are fed one frame ahead of the current count and before the step, so at frame 0 the
  // script's events up to frame 1 are in place when the world advances. Stepping first would
  // deliver them a frame late.
  while (!script.finished()) {
    script.feedUpTo(touches, world.frameCount() + 1);
    world.step();
  }
  // The lines end in "\n" without a flush, so this pushes out what is still buffered.
  std::cout.flush();
  return 0;
}

}  // namespace orvel::cli
