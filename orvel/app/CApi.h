/* The core as a library an app embeds (liborvel): create it with its folders and screen size,
 * receive host calls through a callback, send host messages, feed touches and the platform's
 * pause, focus and back key, step frames and take each frame as pixels or as a GL texture.
 *
 * Threads: a core belongs to the thread that created it (its GL context is current there);
 * every function taking a core is called on that thread, except orvel_core_send_message,
 * orvel_core_touch and orvel_core_back_key, which may be called from any thread and take effect
 * in the next frame. One core at a time per process: the engine keeps process-wide services.
 * Strings passed in are UTF-8 and copied before the call returns. A NULL core is ignored (the
 * function does nothing and returns 0 where it returns a value).
 * docs/embedding.md walks through a first frame and a first export. */
#ifndef ORVEL_APP_CAPI_H
#define ORVEL_APP_CAPI_H

#include <stddef.h>

#if defined(__GNUC__)
#define ORVEL_API __attribute__((visibility("default")))
#else
#define ORVEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvelCore OrvelCore;

/* "MAJOR.MINOR.PATCH" of the library; a static string. */
ORVEL_API const char* orvel_version(void);

/* ---- Log ---------------------------------------------------------------------------------- */

enum { ORVEL_LOG_DEBUG = 0, ORVEL_LOG_INFO = 1, ORVEL_LOG_WARNING = 2, ORVEL_LOG_ERROR = 3 };

/* One line of the core's log: text has no line break and lives until the callback returns. */
typedef void (*OrvelLogFn)(void* user, int level, const char* text);

/* Process-wide, for every core: lines at min_level and above go to fn, the others are dropped.
 * fn is called on whichever thread logged (the core's thread or one of its workers), one line
 * at a time, never two at once; it must not call any orvel_ function. fn NULL sends the lines
 * to standard error again ("[level] text"). user must stay valid until the callback is
 * replaced. Set it before orvel_core_create_with_config to see why a creation failed. Returns 0
 * (and changes nothing) for a level outside DEBUG..ERROR. */
ORVEL_API int orvel_set_log_callback(OrvelLogFn fn, void* user, int min_level);

/* ---- Creation ----------------------------------------------------------------------------- */

typedef struct OrvelCoreConfig {
  /* sizeof(OrvelCoreConfig) as the caller was built: set by orvel_core_config_init. */
  size_t size;
  /* The app's persistent folder (preferences, recordings); made when missing. NULL: a folder
   * "orvel-data" in the system's temporary folder. */
  const char* data_dir;
  /* The scene documents (Launch.json, _PreviewScreen.json, _ExportScene.json) and the assets
   * they name (songs/builtin.wav). NULL: $ORVEL_SCENES / $ORVEL_ASSETS when set, else
   * share/orvel/scenes and share/orvel/assets of the installed package, found from where
   * liborvel.so lies. A static link (liborvel.a) has no such place: pass both. */
  const char* scenes_dir;
  const char* assets_dir;
  /* The screen the core draws, in pixels, 1..8192 each. Default 720 x 1280. */
  int screen_width;
  int screen_height;
  /* 0 (default): the real-time clock and the audio device, as an app on a phone runs.
   * N in 1..240: a fixed step of 1/N s and no audio device: a run with the same inputs gives
   * the same frames (tests, renders to a file), as fast as the machine draws. */
  int fixed_frame_rate;
} OrvelCoreConfig;

/* Fills config with the defaults above (all folders NULL). */
ORVEL_API void orvel_core_config_init(OrvelCoreConfig* config);

/* The calling thread becomes the core's thread. The config and its strings are read during the
 * call only. Returns NULL when the core cannot be made; the log says why (a folder that does not
 * exist, a value out of range, naming the field). A core draws only when a GLES 3.0 context could
 * be made; without one it still runs (loads, host messages, sound) and its frames read as absent.
 */
ORVEL_API OrvelCore* orvel_core_create_with_config(const OrvelCoreConfig* config);

/* The same with the default config but for data_dir and the screen size (a size of 0 or less
 * keeps the default). */
ORVEL_API OrvelCore* orvel_core_create(const char* data_dir, int screen_width, int screen_height);

/* Ends every scene (their components' destroy calls run), stops the core's workers, releases
 * its GL context. A core that is mid-recording loses that recording. */
ORVEL_API void orvel_core_destroy(OrvelCore* core);

/* ---- Host bridge -------------------------------------------------------------------------- */

/* A host call of the core (docs/host-interface.md lists them): made on the core's thread during
 * orvel_core_step or orvel_core_load_scene; the strings live until it returns. It may send host
 * messages (they arrive in the next frame) but must not step, load or destroy the core. */
typedef void (*OrvelHostCallFn)(void* user, const char* class_name, const char* method,
                                const char* const* args, int arg_count);

/* Replaces the callback; NULL drops the core's host calls. user is handed back to fn as it is
 * and must stay valid until the callback is replaced or the core destroyed. */
ORVEL_API void orvel_core_set_host_call_callback(OrvelCore* core, OrvelHostCallFn fn, void* user);

/* Loads a scene by name at once ("Launch" for an app). Returns 1 on success; 0 (with the reason
 * in the log) when the document is missing or broken. */
ORVEL_API int orvel_core_load_scene(OrvelCore* core, const char* name);

/* Any thread. Queues a host message (receiver object, method, one string argument; NULL arg is
 * "") for the start of the next frame, in order of arrival. Returns 0 when refused (too long,
 * queue full). */
ORVEL_API int orvel_core_send_message(OrvelCore* core, const char* object, const char* method,
                                      const char* arg);

/* ---- Input and the platform's lifecycle ---------------------------------------------------- */

enum {
  ORVEL_TOUCH_BEGAN = 0,
  ORVEL_TOUCH_MOVED = 1,
  ORVEL_TOUCH_STATIONARY = 2,
  ORVEL_TOUCH_ENDED = 3,
  ORVEL_TOUCH_CANCELED = 4
};

/* Any thread. A touch for the next frame: screen pixels, origin at the bottom-left, id stable
 * across one touch's phases. An unknown phase is ignored. */
ORVEL_API void orvel_core_touch(OrvelCore* core, int id, int phase, float x, float y);

/* Any thread. The platform's back key, seen by the next frame (several presses before one frame
 * count as one). */
ORVEL_API void orvel_core_back_key(OrvelCore* core);

/* The app goes to the background (pause) and comes back (resume): the components hear of it at
 * once (a recording pauses and resumes), the audio device stops and starts again, and while
 * paused orvel_core_step returns without running a frame. A pause while paused, or a resume
 * while running, does nothing. */
ORVEL_API void orvel_core_pause(OrvelCore* core);
ORVEL_API void orvel_core_resume(OrvelCore* core);

/* The app's window lost (0) or regained (non-zero) the input focus; the components hear of it
 * at once. The same state twice does nothing. */
ORVEL_API void orvel_core_set_focus(OrvelCore* core, int focused);

/* ---- Frames ------------------------------------------------------------------------------- */

/* Runs one frame: input, host messages, scene loads, components, animation, sound, drawing.
 * A failure inside is logged and the core goes on. */
ORVEL_API void orvel_core_step(OrvelCore* core);

/* The frame's size in pixels (the screen). Returns 0 when the core draws nothing. */
ORVEL_API int orvel_core_frame_size(OrvelCore* core, int* width, int* height);

/* Copies the frame the last orvel_core_step drew into the caller's buffer: RGBA, 8 bits each,
 * rows from the top, each row width * 4 bytes at a distance of stride bytes (0: width * 4).
 * The buffer holds at least (height - 1) * stride + width * 4 bytes; size says how many it
 * holds. Waits for the GPU to finish the frame, so it costs a stall: call it for the frames
 * you need. Returns 1 when copied; 0, leaving the buffer as it was, when the core draws
 * nothing, no frame was drawn yet, stride is less than width * 4 or size is too small. */
ORVEL_API int orvel_core_read_frame(OrvelCore* core, void* rgba, size_t stride, size_t size);

/* The GL name of the texture (GL_TEXTURE_2D, RGBA8) that holds the frame, in the core's
 * context: for a host that draws it in a context sharing objects with the core's (see
 * orvel_core_gl_context) or in the core's own between steps. The texture's first row (t = 0)
 * is the frame's top. It holds the last frame once orvel_core_step has returned (its drawing
 * is flushed, not finished: a host in another context waits for it with a fence); the name
 * stays the same for the core's life. The host only samples it: never writes, resizes or
 * deletes it. Returns 0 when the core draws nothing. */
ORVEL_API unsigned int orvel_core_frame_texture(OrvelCore* core);

/* The core's EGLDisplay and EGLContext, for a host that makes its own context in the same share
 * group (eglCreateContext(display, config, context, ...)) to use the frame texture. The core
 * makes its context current again in each call that draws or reads, so a host may make its own
 * current between calls. Returns 0 (leaving both untouched) when the core draws nothing or its
 * context is not an EGL one. */
ORVEL_API int orvel_core_gl_context(OrvelCore* core, void** egl_display, void** egl_context);

/* Diagnostics for a host that drives the core without a person (a test or render tool); the app
 * does not need them, as its user touches what is on the screen.
 * Where the text and sticker editor's surface is on the screen, in the pixels orvel_core_touch
 * takes (origin at the bottom-left): the pixel of editor point (0, 0) and the pixels per editor
 * unit along x and y (editor y grows upwards too). Returns 0, leaving the outputs untouched,
 * while the preview has no editor surface laid out. */
ORVEL_API int orvel_core_editor_surface(OrvelCore* core, float* origin_x, float* origin_y,
                                        float* per_unit_x, float* per_unit_y);

/* The stickers the editor holds now (0 without an editor). */
ORVEL_API int orvel_core_sticker_count(OrvelCore* core);

#ifdef __cplusplus
}
#endif

#endif
