/* Embedding the core in an app: create it with its data folder and screen size, receive host
 * calls through a callback, send host messages, feed touches, step frames, destroy it. Every
 * function is called from the thread that owns the core, except orvel_core_send_message and
 * orvel_core_touch, which may be called from any thread. Strings are UTF-8 and copied. */
#ifndef ORVEL_APP_CAPI_H
#define ORVEL_APP_CAPI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvelCore OrvelCore;

/* Called on the core's thread during orvel_core_step; the strings live until it returns. */
typedef void (*OrvelHostCallFn)(void* user, const char* class_name, const char* method,
                                const char* const* args, int arg_count);

enum { ORVEL_TOUCH_BEGAN = 0, ORVEL_TOUCH_MOVED = 1, ORVEL_TOUCH_STATIONARY = 2,
       ORVEL_TOUCH_ENDED = 3, ORVEL_TOUCH_CANCELED = 4 };

/* Returns NULL on failure (the reason goes to the log). */
OrvelCore* orvel_core_create(const char* data_dir, int screen_width, int screen_height);
void orvel_core_set_host_call_callback(OrvelCore* core, OrvelHostCallFn fn, void* user);
/* Loads a scene by name (the launch scene, for an app). Returns 1 on success. */
int orvel_core_load_scene(OrvelCore* core, const char* name);
/* Queues a host message for the next frame. Returns 0 when refused (too long, queue full). */
int orvel_core_send_message(OrvelCore* core, const char* object, const char* method, const char* arg);
void orvel_core_touch(OrvelCore* core, int id, int phase, float x, float y);
void orvel_core_step(OrvelCore* core);
void orvel_core_destroy(OrvelCore* core);

#ifdef __cplusplus
}
#endif

#endif
