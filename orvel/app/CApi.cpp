/*
 * Wraps the C++ core in plain C functions over a handle. Both ways of creating one fill a config
 * and end in create(), which checks it and builds the core. The host then feeds messages, touches
 * and pause or focus changes, and calls step for each frame; a frame can be read back only after
 * one was drawn. Functions that draw, load, read pixels or destroy first make the core's GL
 * context current. Failures come back as null or 0, with much of the work run under
 * engine::guarded.
 */
#include "orvel/app/CApi.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/GpuTexture.h"
#include "engine/input/TouchInput.h"
#include "engine/render/RenderSystem.h"
#include "orvel/app/Core.h"
#include "orvel/app/Diagnostics.h"

#ifndef ORVEL_VERSION_TEXT
#define ORVEL_VERSION_TEXT "0.0.0"
#endif

// The flags remember what the host last asked for, so a repeated pause, resume or focus call does
// nothing.
struct OrvelCore {
  std::unique_ptr<orvel::Core> core;
  bool paused = false;
  bool focused = true;
  bool drawn = false;  // a frame has been drawn since creation
};

namespace {

namespace fs = std::filesystem;

// At this limit a frame takes 8192 * 8192 * 4 = 268,435,456 bytes, which still fits an int.
constexpr int kMaxScreenSide = 8192;
constexpr int kMaxFrameRate = 240;

// The folder a config names, or the default; refused (naming the field) when it is not there,
// since a core without its scenes could only fail later, far from the cause.
fs::path folderOrDefault(const char* given, const char* field, fs::path fallback, const char* env) {
  // With an error code, is_directory answers false where it would otherwise throw, so the caller
  // gets the message that names the field.
  std::error_code err;
  // Null and "" both mean not set. A folder that is set but wrong is refused and does not fall
  // back to the default.
  if (given && *given) {
    if (!fs::is_directory(given, err))
      throw std::invalid_argument(engine::cat(field, " '", given, "' is not a folder"));
    return given;
  }
  // The env argument only goes into this message; the variable is not read here.
  if (fallback.empty())
    throw std::invalid_argument(engine::cat(field, " is not set and no default was found ($", env,
                                            ", or share/orvel beside liborvel)"));
  if (!fs::is_directory(fallback, err))
    throw std::invalid_argument(engine::cat(field, " is not set and the default '",
                                            fallback.string(), "' is not a folder"));
  return fallback;
}

void checkRange(int value, int low, int high, const char* field) {
  if (value < low || value > high)
    throw std::invalid_argument(engine::cat(field, " ", value, " is outside ", low, "..", high));
}

OrvelCore* create(const OrvelCoreConfig& c) {
  // Stays null unless the body below reaches its last line, so a throw anywhere in it makes
  // creation return null.
  OrvelCore* out = nullptr;
  engine::guarded("Core creation failed: ", [&] {
    checkRange(c.screen_width, 1, kMaxScreenSide, "screen_width");
    checkRange(c.screen_height, 1, kMaxScreenSide, "screen_height");
    // Zero is allowed and means no fixed rate.
    checkRange(c.fixed_frame_rate, 0, kMaxFrameRate, "fixed_frame_rate");
    orvel::CoreOptions o;
    if (c.data_dir && *c.data_dir) o.dataDir = c.data_dir;
    o.scenesDir = folderOrDefault(c.scenes_dir, "scenes_dir", orvel::Core::defaultScenesDir(),
                                  "ORVEL_SCENES");
    o.assetsDir = folderOrDefault(c.assets_dir, "assets_dir", orvel::Core::defaultAssetsDir(),
                                  "ORVEL_ASSETS");
    o.screenWidth = c.screen_width;
    o.screenHeight = c.screen_height;
    // A positive rate selects both headless mode and the step length: 30 gives 1.0 / 30, about
    // 0.033 seconds a frame.
    o.headless = c.fixed_frame_rate > 0;
    if (o.headless) o.fixedStep = 1.0 / c.fixed_frame_rate;
    // Owned by the unique_ptr until release, so the handle is freed if the Core constructor
    // throws.
    auto made = std::make_unique<OrvelCore>();
    made->core = std::make_unique<orvel::Core>(o);
    out = made.release();
  });
  return out;
}

// The core's context is current again before it draws or reads: a host may have made its own
// current between calls.
engine::RenderSystem* currentRender(OrvelCore* c) {
  // Null means either that the core has no render system or that its context could not be made
  // current; callers treat both as nothing to draw with.
  engine::RenderSystem* render = c->core->render();
  if (!render) return nullptr;
  if (!engine::guarded("Making the core's GL context current: ", [&] { render->gpu().reclaim(); }))
    return nullptr;
  return render;
}

}  // namespace

extern "C" {

const char* orvel_version(void) { return ORVEL_VERSION_TEXT; }

int orvel_set_log_callback(OrvelLogFn fn, void* user, int min_level) {
  // A level out of range is refused before anything changes. With a valid level and no callback,
  // the level still applies and the default sink returns.
  if (min_level < ORVEL_LOG_DEBUG || min_level > ORVEL_LOG_ERROR) return 0;
  // The casts between the two level types need equal numbers; this pins the lowest and the
  // highest.
  static_assert(static_cast<int>(engine::LogLevel::Debug) == ORVEL_LOG_DEBUG &&
                static_cast<int>(engine::LogLevel::Error) == ORVEL_LOG_ERROR);
  engine::log::setMinimumLevel(static_cast<engine::LogLevel>(min_level));
  if (!fn) {
    engine::log::resetSink();
    return 1;
  }
  // The user pointer is kept as given, so it must stay valid until the sink is replaced. The text
  // passed to the callback lives only for that call.
  engine::log::setSink([fn, user](engine::LogLevel level, std::string_view text) {
    const std::string line(text);  // the callback gets a terminated string
    fn(user, static_cast<int>(level), line.c_str());
  });
  return 1;
}

void orvel_core_config_init(OrvelCoreConfig* config) {
  if (!config) return;
  *config = OrvelCoreConfig{};
  config->size = sizeof(OrvelCoreConfig);
  // Sizes come from CoreOptions, so the C and C++ defaults cannot drift apart.
  const orvel::CoreOptions defaults;
  config->screen_width = defaults.screenWidth;
  config->screen_height = defaults.screenHeight;
}

OrvelCore* orvel_core_create_with_config(const OrvelCoreConfig* config) {
  if (!config) {
    engine::log::error("Core creation failed: no config");
    return nullptr;
  }
  // A caller built against an older, shorter config keeps the defaults for the fields it lacks;
  // a longer one asks for fields this library does not know, so it is refused.
  if (config->size < offsetof(OrvelCoreConfig, size) + sizeof(config->size) ||
      config->size > sizeof(OrvelCoreConfig)) {
    engine::log::error(engine::cat("Core creation failed: config size ", config->size,
                                   " is not that of this library's OrvelCoreConfig (",
                                   sizeof(OrvelCoreConfig), "); call orvel_core_config_init"));
    return nullptr;
  }
  // Defaults go in first and the caller's bytes over them, as many as its size says. This works
  // only while new fields are added at the end of the struct.
  OrvelCoreConfig c;
  orvel_core_config_init(&c);
  std::memcpy(&c, config, config->size);
  return create(c);
}

OrvelCore* orvel_core_create(const char* data_dir, int screen_width, int screen_height) {
  OrvelCoreConfig c;
  orvel_core_config_init(&c);
  c.data_dir = data_dir;
  // Zero or negative keeps the default here, whereas the same value in a config is refused by
  // create().
  if (screen_width > 0) c.screen_width = screen_width;
  if (screen_height > 0) c.screen_height = screen_height;
  return create(c);
}

void orvel_core_set_host_call_callback(OrvelCore* c, OrvelHostCallFn fn, void* user) {
  if (!c) return;
  if (!fn) {
    c->core->host().setSink(nullptr);
    return;
  }
  c->core->host().setSink(
      std::make_shared<engine::CallbackHostSink>([fn, user](const engine::HostCall& call) {
        // These pointers borrow from the call's strings, so the callback must copy what it wants
        // to keep.
        std::vector<const char*> args;
        for (auto& a : call.args) args.push_back(a.c_str());
        fn(user, call.className.c_str(), call.method.c_str(), args.data(),
           static_cast<int>(args.size()));
      }));
}

int orvel_core_load_scene(OrvelCore* c, const char* name) {
  if (!c || !name) return 0;
  bool loaded = false;
  // Called only to make the context current before loading; the load goes ahead even if this
  // returns null.
  currentRender(c);
  engine::guarded("Scene load failed: ", [&] { loaded = c->core->scenes().loadScene(name); });
  return loaded ? 1 : 0;
}

int orvel_core_send_message(OrvelCore* c, const char* object, const char* method, const char* arg) {
  if (!c || !object || !method) return 0;
  return c->core->host().post({object, method, arg ? arg : ""}) ? 1 : 0;
}

void orvel_core_touch(OrvelCore* c, int id, int phase, float x, float y) {
  // The number is cast straight to TouchPhase, so values outside the range are dropped first.
  if (!c || phase < ORVEL_TOUCH_BEGAN || phase > ORVEL_TOUCH_CANCELED) return;
  c->core->touches().feed(id, static_cast<engine::TouchPhase>(phase), {x, y});
}

void orvel_core_back_key(OrvelCore* c) {
  if (c) c->core->backKey().press();
}

void orvel_core_pause(OrvelCore* c) {
  if (!c || c->paused) return;
  // Set before the guarded work, so a later resume still runs if part of the pause failed.
  c->paused = true;
  engine::guarded("Pause failed: ", [&] {
    c->core->world().setApplicationPaused(true);
    c->core->audio().setPaused(true);
  });
}

void orvel_core_resume(OrvelCore* c) {
  if (!c || !c->paused) return;
  c->paused = false;
  engine::guarded("Resume failed: ", [&] {
    // Undoes pause in reverse order: audio first, then the world.
    c->core->audio().setPaused(false);
    c->core->world().setApplicationPaused(false);
  });
}

void orvel_core_set_focus(OrvelCore* c, int focused) {
  // Any nonzero value counts as focused, so 1 followed by 2 is no change.
  if (!c || c->focused == (focused != 0)) return;
  c->focused = focused != 0;
  engine::guarded("Focus change failed: ",
                  [&] { c->core->world().setApplicationFocus(c->focused); });
}

void orvel_core_step(OrvelCore* c) {
  // A paused core neither advances nor draws, but its last frame stays readable.
  if (!c || c->paused) return;
  engine::RenderSystem* render = currentRender(c);
  engine::guarded("Frame failed: ", [&] {
    // The world advances even without a renderer; only presenting and the drawn flag depend on
    // one.
    c->core->step();
    if (render) {
      render->present();  // headless: flushes, so a sharing context can wait for the frame
      c->drawn = true;
    }
  });
}

int orvel_core_frame_size(OrvelCore* c, int* width, int* height) {
  engine::RenderSystem* render = c ? c->core->render() : nullptr;
  if (!render) return 0;
  if (width) *width = render->screenWidth();
  if (height) *height = render->screenHeight();
  return 1;
}

int orvel_core_read_frame(OrvelCore* c, void* rgba, size_t stride, size_t size) {
  if (!c || !rgba || !c->drawn) return 0;
  engine::RenderSystem* render = currentRender(c);
  if (!render) return 0;
  const auto width = static_cast<size_t>(render->screenWidth());
  const auto height = static_cast<size_t>(render->screenHeight());
  const size_t row = width * 4;
  if (stride == 0) stride = row;
  // The last row needs no padding. For 100 by 50 pixels a row is 400 bytes, so a stride of 512
  // needs 49 * 512 + 400 = 25,488 bytes. Height is tested first because height - 1 would wrap at
  // zero.
  if (stride < row || height == 0 || size < (height - 1) * stride + row) return 0;
  bool copied = false;
  engine::guarded("Reading the frame failed: ", [&] {
    engine::PixelImage frame = render->readScreen();
    // The copy below trusts the sizes measured earlier, so a frame of another size must not reach
    // it.
    if (frame.empty() || static_cast<size_t>(frame.width) != width ||
        static_cast<size_t>(frame.height) != height)
      return;
    auto* out = static_cast<unsigned char*>(rgba);
    // Source rows are tightly packed while output rows are stride bytes apart; padding in the
    // caller's buffer is left untouched.
    for (size_t y = 0; y < height; ++y)
      std::memcpy(out + y * stride, frame.rgba.data() + y * row, row);
    copied = true;
  });
  return copied ? 1 : 0;
}

unsigned int orvel_core_frame_texture(OrvelCore* c) {
  engine::RenderSystem* render = c ? c->core->render() : nullptr;
  // Zero is never a GL texture name, so it can stand for no texture.
  if (!render || render->windowed()) return 0;
  const auto& texture = render->screen().colorTexture();
  return texture ? texture->glName() : 0;
}

int orvel_core_gl_context(OrvelCore* c, void** egl_display, void** egl_context) {
  engine::RenderSystem* render = c ? c->core->render() : nullptr;
  if (!render || !egl_display || !egl_context) return 0;
  // Fetched into locals so that the caller's pointers stay unchanged on failure.
  void* display = nullptr;
  void* context = nullptr;
  if (!render->gpu().eglHandles(display, context)) return 0;
  *egl_display = display;
  *egl_context = context;
  return 1;
}

void orvel_core_destroy(OrvelCore* c) {
  if (!c) return;
  // GL deletes act on the current context, so the core's own must be current while its resources
  // are freed.
  currentRender(c);
  delete c;
}

int orvel_core_editor_surface(OrvelCore* c, float* origin_x, float* origin_y, float* per_unit_x,
                              float* per_unit_y) {
  if (!c) return 0;
  // The core is only checked for null; this query does not take it. Each output pointer may be
  // null on its own.
  const std::optional<orvel::diagnostics::EditorOnScreen> surface =
      orvel::diagnostics::editorSurfaceOnScreen();
  if (!surface) return 0;
  if (origin_x) *origin_x = surface->origin.x;
  if (origin_y) *origin_y = surface->origin.y;
  if (per_unit_x) *per_unit_x = surface->perUnit.x;
  if (per_unit_y) *per_unit_y = surface->perUnit.y;
  return 1;
}

int orvel_core_sticker_count(OrvelCore* c) {
  return c ? static_cast<int>(orvel::diagnostics::stickerCount()) : 0;
}

}  // extern "C"
