/*
 * Uses the core the way an embedding app would, through the C functions alone. A test creates a
 * core, loads a scene, sends messages or keys, and steps; what the scene does comes back as host
 * calls collected in Calls, as log lines, or as the drawn frame. Work happens in orvel_core_step,
 * so results are checked after one or more steps. Tests on the CApiLog fixture also catch errors
 * from the log, whose callback is set for the process and not for one core.
 */
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Wait.h"
#include "orvel/app/CApi.h"

namespace {

// Handed to the core as the callback's user pointer, so it has to stay alive for as long as the
// core may call back.
struct Calls {
  std::vector<std::string> lines;
};

// Flattens a call to one line, the class and method followed by the arguments, as in
// "org.orvel.DemoHost.Pong currentActivity hi 1". Everything is copied, so nothing depends on how
// long the core keeps its strings.
void onCall(void* user, const char* cls, const char* method, const char* const* args, int n) {
  std::string line = std::string(cls) + "." + method;
  for (int i = 0; i < n; ++i) line += std::string(" ") + args[i];
  static_cast<Calls*>(user)->lines.push_back(line);
}

// A data folder of this test process's own: the tests run side by side, and two cores writing
// their preferences into one folder trip over each other's replacements.
std::filesystem::path dataFolder() {
  return std::filesystem::temp_directory_path() / ("orvel-capi-test-" + std::to_string(getpid()));
}

TEST(CApi, AnEmbeddingAppDrivesTheCoreThroughMessagesAndCallbacks) {
  auto data = dataFolder();
  OrvelCore* core = orvel_core_create(data.c_str(), 720, 1280);
  ASSERT_NE(core, nullptr);
  Calls calls;
  orvel_core_set_host_call_callback(core, onCall, &calls);
  ASSERT_EQ(orvel_core_load_scene(core, "demo_next"), 1);
  // A failed load leaves the running scene in place: the Responder of demo_next still answers the
  // message below.
  EXPECT_EQ(orvel_core_load_scene(core, "no_such_scene"), 0);
  orvel_core_step(core);
  EXPECT_EQ(orvel_core_send_message(core, "Responder", "Ping", "hi"), 1);
  EXPECT_EQ(orvel_core_send_message(core, nullptr, "Ping", "hi"), 0);
  orvel_core_touch(core, 0, ORVEL_TOUCH_BEGAN, 10, 10);
  orvel_core_touch(core, 0, 99, 10, 10);  // an unknown phase is ignored
  orvel_core_step(core);
  // Exactly two: the scene's greeting and one Pong. The failed load, the message without an object
  // name and the touches add no host call.
  ASSERT_EQ(calls.lines.size(), 2u);
  // rfind with position 0 tests for a prefix, so the scene may pass further arguments after its
  // name.
  EXPECT_EQ(calls.lines[0].rfind("org.orvel.DemoHost.demoSceneLoaded currentActivity demo_next", 0),
            0u);
  EXPECT_EQ(calls.lines[1], "org.orvel.DemoHost.Pong currentActivity hi 1");
  orvel_core_destroy(core);
  // Destroy and step both accept a null core and do nothing.
  orvel_core_destroy(nullptr);
  orvel_core_step(nullptr);
}

}  // namespace

namespace {

// Shared by all tests in the process, since the callback is registered without a user pointer.
// SetUp empties it, so a test sees only its own errors.
std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

void onLog(void*, int level, const char* text) {
  if (level >= ORVEL_LOG_ERROR) logLines().push_back(text);
}

// Logs go back to standard error after each test, whatever it did.
struct CApiLog : ::testing::Test {
  void SetUp() override {
    logLines().clear();
    ASSERT_EQ(orvel_set_log_callback(onLog, nullptr, ORVEL_LOG_ERROR), 1);
  }
  void TearDown() override { orvel_set_log_callback(nullptr, nullptr, ORVEL_LOG_INFO); }
  // Returned by value, while the config holds a bare pointer. Callers therefore keep the string in
  // a local variable until the core has been created.
  static std::string data() { return dataFolder().string(); }
  // orvel_core_config_init has to run first: it fills in the size field, and a core is refused
  // when that is off. The rate is fixed so that a step does not depend on real time.
  static OrvelCoreConfig fixedConfig() {
    OrvelCoreConfig c;
    orvel_core_config_init(&c);
    c.fixed_frame_rate = 30;
    c.screen_width = 180;
    c.screen_height = 320;
    return c;
  }
};

TEST_F(CApiLog, ABadConfigIsRefusedWithALogLineNamingTheField) {
  struct Case {
    const char* what;
    void (*change)(OrvelCoreConfig&);
    const char* logged;
  };
  // Each row breaks one field of a config that is otherwise good, so the logged text can only come
  // from that field. The last row changes the struct's own size, which is answered with a hint to
  // call the init function.
  const Case cases[] = {
      {"scenes", [](OrvelCoreConfig& c) { c.scenes_dir = "/no/such/scenes"; },
       "scenes_dir '/no/such/scenes' is not a folder"},
      {"assets", [](OrvelCoreConfig& c) { c.assets_dir = "/no/such/assets"; },
       "assets_dir '/no/such/assets' is not a folder"},
      {"width", [](OrvelCoreConfig& c) { c.screen_width = 0; },
       "screen_width 0 is outside 1..8192"},
      {"height", [](OrvelCoreConfig& c) { c.screen_height = 9000; },
       "screen_height 9000 is outside 1..8192"},
      {"rate", [](OrvelCoreConfig& c) { c.fixed_frame_rate = 241; },
       "fixed_frame_rate 241 is outside 0..240"},
      {"size", [](OrvelCoreConfig& c) { c.size += 8; }, "call orvel_core_config_init"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    logLines().clear();
    OrvelCoreConfig c = fixedConfig();
    k.change(c);
    OrvelCore* core = orvel_core_create_with_config(&c);
    EXPECT_EQ(core, nullptr);
    orvel_core_destroy(core);
    // One mistake gives one log line; the list is cleared for each row so that this count holds.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find(k.logged), std::string::npos) << logLines()[0];
  }
  EXPECT_EQ(orvel_core_create_with_config(nullptr), nullptr);
  EXPECT_EQ(orvel_set_log_callback(onLog, nullptr, 4), 0);
}

TEST_F(CApiLog, WhilePausedNoFrameRunsAndTheBackKeyReachesThePreview) {
  OrvelCoreConfig config = fixedConfig();
  const std::string dir = data();
  config.data_dir = dir.c_str();
  OrvelCore* core = orvel_core_create_with_config(&config);
  ASSERT_NE(core, nullptr);
  Calls calls;
  orvel_core_set_host_call_callback(core, onCall, &calls);
  ASSERT_EQ(orvel_core_load_scene(core, "demo_next"), 1);
  orvel_core_step(core);
  // Drops the line from the scene's loading, so that whatever follows was caused by this test.
  calls.lines.clear();

  orvel_core_pause(core);
  orvel_core_pause(core);  // a second pause changes nothing
  // A message sent during the pause is kept, not lost: the three steps below do nothing, and the
  // first step after resuming delivers it once.
  orvel_core_send_message(core, "Responder", "Ping", "held");
  for (int i = 0; i < 3; ++i) orvel_core_step(core);
  EXPECT_TRUE(calls.lines.empty()) << "a frame ran while paused";
  orvel_core_resume(core);
  orvel_core_step(core);
  ASSERT_EQ(calls.lines.size(), 1u);
  EXPECT_EQ(calls.lines[0], "org.orvel.DemoHost.Pong currentActivity held 1");

  ASSERT_EQ(orvel_core_load_scene(core, "Launch"), 1);
  // Searches everything recorded since the list was cleared, so a method counts as called even if
  // other calls came after it.
  auto has = [&](const std::string& method) {
    for (const auto& l : calls.lines)
      if (l.find("." + method) != std::string::npos) return true;
    return false;
  };
  // The scene makes this call after some number of frames, so the test steps until it arrives
  // instead of counting.
  ASSERT_TRUE(
      engine::test::stepUntil([&] { return has("LuanchApp"); }, [&] { orvel_core_step(core); }));
  // Losing and regaining focus must not be taken for the back key, so the dialog is checked for
  // before the key is sent.
  orvel_core_set_focus(core, 0);
  orvel_core_set_focus(core, 1);
  EXPECT_FALSE(has("mShowBackFromPreviewDailog"));
  orvel_core_back_key(core);
  orvel_core_step(core);
  EXPECT_TRUE(has("mShowBackFromPreviewDailog"));
  orvel_core_destroy(core);
  // The streamed text is evaluated only when the check fails, so the first element is never read
  // from an empty list.
  EXPECT_TRUE(logLines().empty()) << logLines()[0];
}

// The frame as pixels in a buffer of the caller's, and as a texture that a host context sharing
// the core's reads back to the same pixels.
TEST_F(CApiLog, TheFrameComesAsPixelsAndAsATextureASharingContextReads) {
  OrvelCoreConfig config = fixedConfig();
  const std::string dir = data();
  config.data_dir = dir.c_str();
  OrvelCore* core = orvel_core_create_with_config(&config);
  ASSERT_NE(core, nullptr);
  ASSERT_EQ(orvel_core_load_scene(core, "render_demo"), 1);
  int w = 0, h = 0;
  ASSERT_EQ(orvel_core_frame_size(core, &w, &h), 1);
  ASSERT_EQ(w, 180);
  ASSERT_EQ(h, 320);
  // A row is 180 * 4 = 720 bytes and the stride 736, leaving 16 bytes of padding. The 0xab fill
  // shows any byte that was written without leave.
  const std::size_t row = static_cast<std::size_t>(w) * 4, stride = row + 16;
  std::vector<unsigned char> pixels(stride * h, 0xab);
  EXPECT_EQ(orvel_core_read_frame(core, pixels.data(), stride, pixels.size()), 0)
      << "no frame drawn yet";
  for (int i = 0; i < 5; ++i) orvel_core_step(core);
  // The least that suffices is 319 * 736 + 720 = 235504 bytes. The buffer has 235520, so taking
  // off 17 leaves it one byte short.
  EXPECT_EQ(orvel_core_read_frame(core, pixels.data(), stride, pixels.size() - 17), 0)
      << "buffer too small";
  EXPECT_EQ(orvel_core_read_frame(core, pixels.data(), row - 4, pixels.size()), 0)
      << "stride under a row";
  EXPECT_EQ(pixels[0], 0xab) << "a refused read wrote to the buffer";
  // The last row needs no padding after it.
  ASSERT_EQ(orvel_core_read_frame(core, pixels.data(), stride, stride * (h - 1) + row), 1);
  std::vector<unsigned char> tight(row * h);
  // A stride of 0 means rows without padding.
  ASSERT_EQ(orvel_core_read_frame(core, tight.data(), 0, tight.size()), 1);
  std::size_t colours = 0;
  for (int y = 0; y < h; ++y) {
    ASSERT_EQ(std::memcmp(&pixels[y * stride], &tight[y * row], row), 0) << "row " << y;
    // In the last row this byte lies just past the size that was passed in, so the check also
    // covers writing beyond the end.
    ASSERT_EQ(pixels[y * stride + row], 0xab) << "padding of row " << y << " was written";
    // Counts the rows that differ from the one above. Row 0 has none above it and is skipped by
    // the first condition.
    colours += y > 0 && std::memcmp(&tight[y * row], &tight[(y - 1) * row], row) != 0;
  }
  ASSERT_GT(colours, 0u) << "the frame is one flat picture";

  const GLuint texture = orvel_core_frame_texture(core);
  ASSERT_NE(texture, 0u);
  void* display = nullptr;
  void* context = nullptr;
  ASSERT_EQ(orvel_core_gl_context(core, &display, &context), 1);
  auto dpy = static_cast<EGLDisplay>(display);
  // Surface type 0 accepts any configuration. EGL's default asks for window support, which a
  // display without windows may not offer.
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0,
                                     EGL_NONE};
  EGLConfig eglConfig = nullptr;
  EGLint found = 0;
  ASSERT_EQ(eglChooseConfig(dpy, configAttributes, &eglConfig, 1, &found), EGL_TRUE);
  ASSERT_GT(found, 0);
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  // Naming the core's context as the share context makes its texture usable here. Framebuffer
  // objects are not shared, so the host makes its own below.
  EGLContext host =
      eglCreateContext(dpy, eglConfig, static_cast<EGLContext>(context), contextAttributes);
  ASSERT_NE(host, EGL_NO_CONTEXT);
  ASSERT_EQ(eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, host), EGL_TRUE);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  std::vector<unsigned char> fromTexture(row * h);
  // Rows of RGBA bytes are multiples of 4, so the default pack alignment adds no padding and the
  // result can be compared with the tight copy.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, fromTexture.data());
  glDeleteFramebuffers(1, &fbo);
  // Texture row 0 is the frame's top, as in the buffer.
  EXPECT_EQ(fromTexture, tight);

  // With the host's context current, the core still draws into its own.
  orvel_core_step(core);
  std::vector<unsigned char> again(row * h);
  EXPECT_EQ(orvel_core_read_frame(core, again.data(), 0, again.size()), 1);
  EXPECT_EQ(again, tight) << "render_demo stands still";
  // A context that is current is not really destroyed until it is released. The display came from
  // the core, so the host's context goes first, while the core is still alive.
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(dpy, host);
  orvel_core_destroy(core);
  EXPECT_TRUE(logLines().empty()) << logLines()[0];
}

// A scripted host learns where to touch the editor and when a sticker has come only through the
// diagnostics, never by reading the core's objects.
TEST_F(CApiLog, TheDiagnosticsGiveTheEditorSurfaceAndTheStickerCount) {
  OrvelCoreConfig config = fixedConfig();
  const std::string dir = data();
  config.data_dir = dir.c_str();
  OrvelCore* core = orvel_core_create_with_config(&config);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(orvel_core_sticker_count(core), 0);
  // The -1 is a marker: a refused call must leave the outputs untouched.
  float x = -1, y = -1, ux = 0, uy = 0;
  EXPECT_EQ(orvel_core_editor_surface(core, &x, &y, &ux, &uy), 0) << "no preview yet";
  EXPECT_EQ(x, -1);
  ASSERT_EQ(orvel_core_load_scene(core, "_PreviewScreen"), 1);
  orvel_core_step(core);
  const std::string sticker = ORVEL_BINARY_DIR "/content/bundles/sticker_heart.bundle";
  // The 1 only says that the message was accepted. The sticker is loaded over later frames, so the
  // test steps until the count reaches 1.
  ASSERT_EQ(orvel_core_send_message(core, "StickerManager", "AddSticker", sticker.c_str()), 1);
  ASSERT_TRUE(engine::test::stepUntil([&] { return orvel_core_sticker_count(core) == 1; },
                                      [&] { orvel_core_step(core); }));
  ASSERT_EQ(orvel_core_editor_surface(core, &x, &y, &ux, &uy), 1);
  // Editor (0, 0) is on the 180 x 320 screen; both grow rightwards and upwards.
  EXPECT_GT(x, 0);
  EXPECT_LT(x, 180);
  EXPECT_GT(y, 0);
  EXPECT_LT(y, 320);
  // ux and uy must be positive, since editor and screen axes point the same way.
  EXPECT_GT(ux, 0);
  EXPECT_GT(uy, 0);
  // With a null core the queries give 0 rather than failing.
  EXPECT_EQ(orvel_core_sticker_count(nullptr), 0);
  EXPECT_EQ(orvel_core_editor_surface(nullptr, &x, &y, &ux, &uy), 0);
  orvel_core_destroy(core);
}

}  // namespace
