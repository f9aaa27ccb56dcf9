// The preview as the app's host drives it, through the embedding API on the real-time clock:
// the preview scene up, the six-photo template message (the sample slide transition and
// sparkle particle over six photos, the song cut from 10 s to 40 s, 720 x 1280), then the
// playing preview paced at 30 frames a second. Prints, per load, the wall time from the message
// to the end of the frame in which the host hears `TemplateLoaded` (the first frame that shows
// the template playing), and the main thread's CPU time per frame of the playing preview
// (median and 90th percentile over the frames).
//
//   bench_preview_run [--photos A.jpg,B.jpg,...] [--song FILE] [--loads N] [--frames N]
//                     [--trace]
//
// Without --photos and --song: the sample photos and the 75 s sample song. --trace prints the
// core's log lines of each load with their time after the message, which is where the load's
// time goes.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Text.h"
#include "orvel/app/CApi.h"
#include "orvel/core/HostRecords.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const fs::path kContent = ORVEL_CONTENT_DIR;

struct Host {
  int loaded = 0;  // TemplateLoaded calls heard
  int failed = 0;  // LoadFailed calls heard
};

void onHostCall(void* user, const char*, const char* method, const char* const*, int) {
  auto* host = static_cast<Host*>(user);
  if (std::strcmp(method, "TemplateLoaded") == 0) ++host->loaded;
  if (std::strcmp(method, "LoadFailed") == 0) ++host->failed;
}

struct Trace {
  bool on = false;
  std::mutex mutex;
  Clock::time_point since = Clock::now();
  std::vector<std::string> lines;
};

void onLog(void* user, int level, const char* text) {
  auto* trace = static_cast<Trace*>(user);
  if (level >= ORVEL_LOG_ERROR) std::fprintf(stderr, "[core] %s\n", text);
  if (!trace->on) return;
  std::lock_guard lock(trace->mutex);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - trace->since).count();
  char head[32];
  std::snprintf(head, sizeof head, "%8.1f ms  ", ms);
  trace->lines.push_back(head + std::string(text));
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: bench_preview_run [--photos A.jpg,B.jpg,...] [--song FILE] [--loads N] "
               "[--frames N] [--trace]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> photos;
  for (const char* name :
       {"landscape", "portrait", "square", "portrait_rotated", "upside_down", "tall_rotated"})
    photos.push_back((kContent / "photos" / (std::string(name) + ".jpg")).string());
  std::string song = (kContent / "songs" / "beat_75s.wav").string();
  int loads = 2, frames = 300;
  Trace trace;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--photos" && more)
      photos = engine::split(argv[++i], ',');
    else if (a == "--song" && more)
      song = argv[++i];
    else if (a == "--loads" && more)
      loads = std::max(1, std::atoi(argv[++i]));
    else if (a == "--frames" && more)
      frames = std::max(1, std::atoi(argv[++i]));
    else if (a == "--trace")
      trace.on = true;
    else
      usage();
  }

  orvel_set_log_callback(onLog, &trace, ORVEL_LOG_INFO);
  const fs::path data = fs::temp_directory_path() / "orvel-bench-preview";
  OrvelCoreConfig config;
  orvel_core_config_init(&config);
  const std::string dataDir = data.string();
  config.data_dir = dataDir.c_str();
  config.screen_width = 720;
  config.screen_height = 1280;
  config.fixed_frame_rate = 0;  // the real-time clock, as the app runs
  OrvelCore* core = orvel_core_create_with_config(&config);
  if (!core) return 1;
  Host host;
  orvel_core_set_host_call_callback(core, onHostCall, &host);
  if (!orvel_core_load_scene(core, "_PreviewScreen")) return 1;

  constexpr auto kFrame = std::chrono::microseconds(33333);
  auto paced = [&](auto body) {
    const auto next = Clock::now() + kFrame;
    body();
    std::this_thread::sleep_until(next);
  };
  for (int i = 0; i < 30; ++i) paced([&] { orvel_core_step(core); });

  orvel::UserData r;
  r.imagesPath = photos;
  r.ParticleBundlePath = (kContent / "bundles" / "particle_sparkle.bundle").string();
  r.PrefabName = "Sparkle";
  r.TransitionBundlePath = (kContent / "bundles" / "transition_slide.bundle").string();
  r.TransitionPrefabName = "SlideLeft";
  r.IsUserPlusModual = "0";
  r.SongPath = song;
  r.AudioStartTime = "10";
  r.AudioEndTime = "40";
  r.CurrentSize = "0";
  r.IsVideo = "0";
  const std::string record = orvel::toJson(r);

  int status = 0;
  for (int load = 1; load <= loads; ++load) {
    const int heard = host.loaded;
    {
      std::lock_guard lock(trace.mutex);
      trace.lines.clear();
      trace.since = Clock::now();
    }
    const auto sent = Clock::now();
    orvel_core_send_message(core, "TemplateLoader", "LoadWholeData", record.c_str());
    // Paced as the app's frames are: the loaders share the processors with the frames drawn
    // meanwhile, and the first frame comes at a frame's tick.
    const auto deadline = sent + std::chrono::seconds(60);
    int loadFrames = 0;
    Clock::time_point shown = sent;
    while (Clock::now() < deadline) {
      const auto next = Clock::now() + kFrame;
      orvel_core_step(core);
      ++loadFrames;
      shown = Clock::now();
      if (host.loaded != heard) break;
      std::this_thread::sleep_until(next);
    }
    const double loadMs = std::chrono::duration<double, std::milli>(shown - sent).count();
    if (host.loaded == heard) {
      std::fprintf(stderr, "load %d: no TemplateLoaded within 60 s\n", load);
      status = 1;
      break;
    }
    std::vector<double> cpu;
    for (int f = 0; f < frames; ++f)
      paced([&] {
        const double before = threadCpuMs();
        orvel_core_step(core);
        cpu.push_back(threadCpuMs() - before);
      });
    std::printf(
        "load %d: first frame %.1f ms (%d frames)  frame CPU median %.2f ms  p90 %.2f ms  "
        "(%d frames)%s\n",
        load, loadMs, loadFrames, percentile(cpu, 0.5), percentile(cpu, 0.9), frames,
        host.failed ? "  LoadFailed heard" : "");
    if (trace.on) {
      std::lock_guard lock(trace.mutex);
      for (const std::string& line : trace.lines) std::printf("    %s\n", line.c_str());
    }
    std::fflush(stdout);
  }
  orvel_core_destroy(core);
  return status;
}
