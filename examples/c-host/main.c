/* The smallest app host of the core: it takes one frame into its own buffer, then makes one short
 * export the way the phone app does, through host messages and host calls only.
 *
 *   orvel-c-host [--data DIR] [--song FILE] [--frames N] [--frame-out FILE] [--size WxH]
 *                [--seconds S]
 *
 * --frames N: the frame taken is the Nth of the launch scene (default 10); --frame-out writes it
 * as raw RGBA (width * height * 4 bytes, rows from the top). The export is the song's first S
 * seconds (default 1) at 360 lines; its MP4 is left in the data folder and its path printed. */
#define _POSIX_C_SOURCE 200809L

#include <orvel/app/CApi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifndef ORVEL_SAMPLE_SONG
#define ORVEL_SAMPLE_SONG ""
#endif

/* What the host has heard from the core. Host calls arrive on this thread, inside
 * orvel_core_step; the host only notes them here and answers from its main loop. */
typedef struct Host {
  int preview_up;     /* LuanchApp: the preview scene is open */
  int footer_enabled; /* EnableFooter: a load finished */
  int export_asked;   /* ExportVideo: the save button asks for a quality */
  int failed;         /* ExportFailed */
  int recorded;       /* WithAudiocreateVideo or createVideo: the recording is complete */
  char recording[4096];
  int recording_has_sound;
} Host;

static void on_log(void* user, int level, const char* text) {
  static const char* names[] = {"debug", "info", "warning", "error"};
  (void)user;
  fprintf(stderr, "[core %s] %s\n", names[level], text);
}

static void on_host_call(void* user, const char* class_name, const char* method,
                         const char* const* args, int arg_count) {
  Host* host = user;
  (void)class_name;
  if (strcmp(method, "LuanchApp") == 0) {
    host->preview_up = 1;
  } else if (strcmp(method, "EnableFooter") == 0) {
    host->footer_enabled = 1;
  } else if (strcmp(method, "ExportVideo") == 0) {
    host->export_asked = 1;
  } else if (strcmp(method, "ExportFailed") == 0) {
    host->failed = 1;
  } else if (strcmp(method, "WithAudiocreateVideo") == 0 && arg_count >= 3) {
    /* activity, folder, file name: the recording is complete, with its sound */
    snprintf(host->recording, sizeof host->recording, "%s/%s", args[1], args[2]);
    host->recording_has_sound = 1;
    host->recorded = 1;
  } else if (strcmp(method, "createVideo") == 0 && arg_count >= 4) {
    /* activity, song, folder, file name: complete, the host would join the song now */
    snprintf(host->recording, sizeof host->recording, "%s/%s", args[2], args[3]);
    host->recorded = 1;
  }
}

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Steps until *flag is set: loads and the encoder run on the core's workers, so the wait is by
 * the clock, with a pause between frames once the first frames have not been enough. */
static int step_until(OrvelCore* core, const Host* host, const int* flag, const char* what) {
  const double deadline = now_seconds() + 60;
  const struct timespec pause = {0, 2000000};
  int frames = 0;
  while (!*flag) {
    if (host->failed) {
      fprintf(stderr, "orvel-c-host: the export failed while waiting for %s\n", what);
      return 0;
    }
    if (now_seconds() > deadline) {
      fprintf(stderr, "orvel-c-host: no %s within 60 s\n", what);
      return 0;
    }
    orvel_core_step(core);
    if (++frames > 300) nanosleep(&pause, NULL);
  }
  return 1;
}

/* The song path inside a JSON string. */
static int json_escape(const char* in, char* out, size_t size) {
  size_t n = 0;
  for (; *in; ++in) {
    const int escape = *in == '"' || *in == '\\';
    if (n + 2 >= size || (unsigned char)*in < 0x20) return 0;
    if (escape) out[n++] = '\\';
    out[n++] = *in;
  }
  out[n] = '\0';
  return 1;
}

int main(int argc, char** argv) {
  const char* data_dir = "orvel-c-host-data";
  const char* song = ORVEL_SAMPLE_SONG;
  const char* frame_out = NULL;
  int frames = 10, width = 720, height = 1280;
  double seconds = 1;
  for (int i = 1; i < argc; ++i) {
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (!value) {
      fprintf(stderr, "orvel-c-host: %s needs a value\n", argv[i]);
      return 2;
    }
    if (strcmp(argv[i], "--data") == 0) {
      data_dir = value;
    } else if (strcmp(argv[i], "--song") == 0) {
      song = value;
    } else if (strcmp(argv[i], "--frame-out") == 0) {
      frame_out = value;
    } else if (strcmp(argv[i], "--frames") == 0 && sscanf(value, "%d", &frames) == 1 &&
               frames > 0) {
    } else if (strcmp(argv[i], "--size") == 0 && sscanf(value, "%dx%d", &width, &height) == 2) {
    } else if (strcmp(argv[i], "--seconds") == 0 && sscanf(value, "%lf", &seconds) == 1 &&
               seconds > 0) {
    } else {
      fprintf(stderr, "orvel-c-host: bad argument %s %s\n", argv[i], value);
      return 2;
    }
    ++i;
  }
  if (!*song) {
    fprintf(stderr, "orvel-c-host: --song FILE is needed\n");
    return 2;
  }

  /* Warnings and errors of the core go to standard error, marked as the core's. */
  orvel_set_log_callback(on_log, NULL, ORVEL_LOG_WARNING);

  /* A fixed 30 fps step: a file render, frame for frame the same as orvel snapshot's. An app on
   * a phone leaves fixed_frame_rate at 0 (the real-time clock and the audio device). Scenes and
   * assets come from the installed package, found beside liborvel.so. */
  OrvelCoreConfig config;
  orvel_core_config_init(&config);
  config.data_dir = data_dir;
  config.screen_width = width;
  config.screen_height = height;
  config.fixed_frame_rate = 30;
  OrvelCore* core = orvel_core_create_with_config(&config);
  if (!core) {
    fprintf(stderr, "orvel-c-host: the core could not be created (see the log above)\n");
    return 1;
  }
  Host host;
  memset(&host, 0, sizeof host);
  orvel_core_set_host_call_callback(core, on_host_call, &host);
  if (!orvel_core_load_scene(core, "Launch")) {
    fprintf(stderr, "orvel-c-host: the launch scene could not be loaded\n");
    orvel_core_destroy(core);
    return 1;
  }

  /* ---- A first frame, into our own buffer. */
  for (int f = 0; f < frames; ++f) orvel_core_step(core);
  int w = 0, h = 0;
  if (!orvel_core_frame_size(core, &w, &h)) {
    fprintf(stderr, "orvel-c-host: the core draws nothing (no GPU context; see the log above)\n");
    orvel_core_destroy(core);
    return 1;
  }
  const size_t size = (size_t)w * (size_t)h * 4;
  unsigned char* pixels = malloc(size);
  if (!pixels || !orvel_core_read_frame(core, pixels, 0, size)) {
    fprintf(stderr, "orvel-c-host: the frame could not be read\n");
    free(pixels);
    orvel_core_destroy(core);
    return 1;
  }
  printf("frame %d: %dx%d, texture %u\n", frames, w, h, orvel_core_frame_texture(core));
  if (frame_out) {
    FILE* out = fopen(frame_out, "wb");
    const int written = out && fwrite(pixels, 1, size, out) == size;
    if (out) written ? fclose(out) : (fclose(out), remove(frame_out));
    if (!written) {
      fprintf(stderr, "orvel-c-host: cannot write %s\n", frame_out);
      free(pixels);
      orvel_core_destroy(core);
      return 1;
    }
  }
  free(pixels);

  /* ---- A first export: the app's part of the conversation. */
  int ok = step_until(core, &host, &host.preview_up, "preview scene (LuanchApp)");
  if (ok) {
    /* The platform level decides whether the core records the sound itself (24 and above). */
    orvel_core_send_message(core, "SettingController", "checkAndroidVersion", "24");
    char escaped[2048], record[4096];
    if (!json_escape(song, escaped, sizeof escaped)) {
      fprintf(stderr, "orvel-c-host: the song path is too long or has control characters\n");
      ok = 0;
    } else {
      /* A template record with no photos: the built-in particle to the song's first seconds. */
      snprintf(
          record, sizeof record,
          "{\"imagesPath\":[],\"SongPath\":\"%s\",\"AudioStartTime\":\"0\",\"AudioEndTime\":\"%g\","
          "\"CurrentSize\":\"0\",\"IsVideo\":\"0\"}",
          escaped, seconds);
      host.footer_enabled = 0;
      orvel_core_send_message(core, "TemplateLoader", "LoadWholeData", record);
      ok = step_until(core, &host, &host.footer_enabled, "template (EnableFooter)");
    }
  }
  if (ok) {
    orvel_core_send_message(core, "SettingController", "SaveVideo", "");
    ok = step_until(core, &host, &host.export_asked, "quality question (ExportVideo)");
  }
  if (ok) {
    orvel_core_send_message(core, "SettingController", "OnSelectQuality", "360");
    ok = step_until(core, &host, &host.recorded, "finished recording");
  }
  if (ok) {
    /* Here the app saves the file to its gallery (joining the song first after createVideo),
     * then tells the export scene, which cleans up over the next second. */
    orvel_core_send_message(core, "AddAudioLoding", "addAudioSuccessTovan", "");
    for (int f = 0; f < 45; ++f) orvel_core_step(core);
  }
  orvel_core_destroy(core);
  if (!ok) return 1;
  printf("export: %s (%s)\n", host.recording,
         host.recording_has_sound ? "with sound" : "picture only");
  return 0;
}
