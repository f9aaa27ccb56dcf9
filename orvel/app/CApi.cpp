#include "orvel/app/CApi.h"

#include <memory>

#include "engine/core/Guard.h"
#include "engine/input/TouchInput.h"
#include "orvel/app/Core.h"

struct OrvelCore {
  std::unique_ptr<orvel::Core> core;
};

extern "C" {

OrvelCore* orvel_core_create(const char* data_dir, int screen_width, int screen_height) {
  OrvelCore* out = nullptr;
  engine::guarded("Core creation failed: ", [&] {
    orvel::CoreOptions o;
    if (data_dir) o.dataDir = data_dir;
    if (screen_width > 0) o.screenWidth = screen_width;
    if (screen_height > 0) o.screenHeight = screen_height;
    o.headless = false;
    auto c = std::make_unique<OrvelCore>();
    c->core = std::make_unique<orvel::Core>(o);
    out = c.release();
  });
  return out;
}

void orvel_core_set_host_call_callback(OrvelCore* c, OrvelHostCallFn fn, void* user) {
  if (!c) return;
  if (!fn) {
    c->core->host().setSink(nullptr);
    return;
  }
  c->core->host().setSink(std::make_shared<engine::CallbackHostSink>([fn, user](const engine::HostCall& call) {
    std::vector<const char*> args;
    for (auto& a : call.args) args.push_back(a.c_str());
    fn(user, call.className.c_str(), call.method.c_str(), args.data(), static_cast<int>(args.size()));
  }));
}

int orvel_core_load_scene(OrvelCore* c, const char* name) {
  if (!c || !name) return 0;
  return c->core->scenes().loadScene(name) ? 1 : 0;
}

int orvel_core_send_message(OrvelCore* c, const char* object, const char* method, const char* arg) {
  if (!c || !object || !method) return 0;
  return c->core->host().post({object, method, arg ? arg : ""}) ? 1 : 0;
}

void orvel_core_touch(OrvelCore* c, int id, int phase, float x, float y) {
  if (!c || phase < ORVEL_TOUCH_BEGAN || phase > ORVEL_TOUCH_CANCELED) return;
  c->core->touches().feed(id, static_cast<engine::TouchPhase>(phase), {x, y});
}

void orvel_core_step(OrvelCore* c) {
  if (c) engine::guarded("Frame failed: ", [&] { c->core->step(); });
}

void orvel_core_destroy(OrvelCore* c) { delete c; }

}  // extern "C"
