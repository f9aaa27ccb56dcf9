// One frame of 2,000 active components (an each-frame call and one waiting routine each), and
// instantiating a 1,000-object template.
#include <benchmark/benchmark.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

class Ticker : public Component {
 public:
  float value = 0;
  Ref<Object> target;
  void update() override { value += static_cast<float>(world()->clock().deltaTime()); }
  Routine tick() {
    while (true) {
      co_await seconds(0.25);
      value = 0;
    }
  }
  static void reflect(TypeBuilder<Ticker>& t) {
    t.field("value", &Ticker::value).field("target", &Ticker::target);
  }
};

void Frame2000(benchmark::State& state) {
  registerComponent<Ticker>("Ticker");
  World world;
  for (int i = 0; i < 2000; ++i) {
    auto* t = world.createObject("t" + std::to_string(i))->addComponent<Ticker>();
    t->startRoutine("tick", t->tick());
  }
  world.step();
  for (auto _ : state) world.step();
  state.counters["components"] = 2000;
}
BENCHMARK(Frame2000)->Unit(benchmark::kMicrosecond);

void Instantiate1000(benchmark::State& state) {
  registerComponent<Ticker>("Ticker");
  // A template of 1,000 objects: 10 groups of 99 leaves, each with a component referring to its
  // group, as template parts refer to each other.
  auto root = std::make_unique<Object>("Template");
  for (int g = 0; g < 10; ++g) {
    auto group = std::make_unique<Object>("g" + std::to_string(g));
    Object* groupRaw = group.get();
    for (int i = 0; i < 99; ++i) {
      auto leaf = std::make_unique<Object>("leaf");
      leaf->transform().setLocalPosition({float(i), float(g), 0});
      leaf->addComponent<Ticker>()->target = groupRaw;
      group->addDetachedChild(std::move(leaf));
    }
    root->addDetachedChild(std::move(group));
  }
  World world;
  for (auto _ : state) {
    Object* copy = world.instantiate(*root);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    world.destroyImmediate(copy);
    state.ResumeTiming();
  }
  state.counters["objects"] = 1000;
}
BENCHMARK(Instantiate1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
