// orvel snapshot: a scene run headless for a number of frames, then the screen or one camera
// written as PNG or JPEG. orvel run --window: the same scene live in a preview window on the
// real-time clock, optionally saving its last frame, so the two can be compared.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "Args.h"
#include "CommandSupport.h"
#include "OutputFile.h"
#include "StdinLines.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/Json.h"
#include "engine/gfx/GpuContext.h"
#include "engine/host/HostBridge.h"
#include "engine/image/JpegWriter.h"
#include "engine/image/PngWriter.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Object.h"
#include "orvel/app/Core.h"

namespace orvel::cli {

namespace {

enum class ImageKind { Png, Jpeg };

// The picture's format is the one its name says; a name that says neither is a usage error, not
// a PNG under another name.
ImageKind imageKindOf(const std::string& path, const char* option) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext == ".png") return ImageKind::Png;
  if (ext == ".jpg" || ext == ".jpeg") return ImageKind::Jpeg;
  throw UsageError(std::string(option) + " '" + path +
                   "': the name must end in .png, .jpg or .jpeg (the format)");
}

// `kind` apart from `path`: the picture is written under a temporary name first.
void writeImage(const engine::PixelImage& pixels, const std::string& path, ImageKind kind) {
  if (pixels.empty()) throw std::runtime_error("nothing was drawn to write to " + path);
  engine::Image image(static_cast<std::uint32_t>(pixels.width),
                      static_cast<std::uint32_t>(pixels.height));
  std::copy(pixels.rgba.begin(), pixels.rgba.end(), image.pixels().begin());
  auto r = kind == ImageKind::Png ? engine::writePng(path, image) : engine::writeJpeg(path, image);
  if (!r) throw std::runtime_error("writing " + path + ": " + r.error());
}

}  // namespace

int snapshotCommand(const Args& args) {
  std::string scene = args.get("scene", "");
  if (scene.empty()) throw UsageError("snapshot needs --scene NAME");
  std::string output = args.get("output", "");
  if (output.empty()) throw UsageError("snapshot needs -o FILE");
  const ImageKind kind = imageKindOf(output, "-o");
  auto cameraName = args.get("camera");
  if (args.flag("screen") == cameraName.has_value())
    throw UsageError("snapshot takes --screen or --camera NAME");
  double fps = args.number("fps", 30, 1, 240);
  auto frames = static_cast<std::uint64_t>(args.number("frames", 1, 1, 1e6));
  FrameInputs inputs(args, fps);
  NamedInputs read;
  for (const char* option : {"script", "touches"})
    if (auto p = args.get(option))
      read.emplace_back(engine::cat("the --", option, " file"), std::filesystem::absolute(*p));
  OutputFile out(args, read);
  output = out.temporary().string();

  Core core(coreOptions(args, fps));
  engine::RenderSystem* render = core.render();
  if (!render) throw std::runtime_error("no GPU context, nothing can be drawn (see the log above)");
  if (args.flag("host-calls")) printHostCalls(core);
  loadScene(core, scene);
  for (std::uint64_t f = 1; f <= frames; ++f) {
    inputs.feed(f, core);
    core.step();
  }
  if (!cameraName) {
    writeImage(render->readScreen(), output, kind);
    out.commit();
    return 0;
  }
  engine::Object* object = core.world().find(*cameraName);
  engine::Camera* camera = object ? object->getComponent<engine::Camera>() : nullptr;
  if (!camera) throw std::runtime_error("no active camera named '" + *cameraName + "'");
  if (camera->targetTexture) {
    writeImage(render->readTexture(*camera->targetTexture), output, kind);
  } else {
    // A screen camera alone, at the screen's size.
    auto target = render->gpu().createRenderTarget({render->screenWidth(), render->screenHeight(),
                                                    engine::ColorFormat::Rgba8,
                                                    engine::DepthFormat::Depth24});
    render->renderer().setTarget(*target);
    render->renderer().clear({0, 0, 0, 1}, true);
    render->renderCamera(*camera, *target);
    writeImage(target->readPixels(), output, kind);
  }
  out.commit();
  return 0;
}

int runWindowCommand(const Args& args) {
  std::string scene = args.get("scene", "");
  if (scene.empty()) throw UsageError("run needs --scene NAME");
  double fps = args.number("fps", 30, 1, 240);
  // 0: until the window is closed.
  auto frames = static_cast<std::uint64_t>(args.number("frames", 0, 0, 1e9));
  FrameInputs inputs(args, fps);
  auto screenshot = args.get("screenshot");
  const ImageKind screenshotKind =
      screenshot ? imageKindOf(*screenshot, "--screenshot") : ImageKind::Png;

  CoreOptions o = coreOptions(args, fps);
  if (!args.get("width")) o.screenWidth = 405;
  if (!args.get("height")) o.screenHeight = 720;
  o.headless = false;
  o.window = true;
  Core core(o);
  engine::RenderSystem* render = core.render();
  if (!render || !render->windowed())
    throw std::runtime_error("no preview window could be opened (see the log above)");
  printHostCalls(core);
  loadScene(core, scene);
  std::optional<StdinLines> input;
  if (args.flag("stdin")) input.emplace();
  for (std::uint64_t f = 1; frames == 0 || f <= frames; ++f) {
    if (!render->pollWindowEvents()) {
      // Closed before --frames (or without it): the screenshot is the frame the window would
      // have shown next, drawn but not presented.
      if (screenshot) {
        core.step();
        writeImage(render->readScreen(), *screenshot, screenshotKind);
      }
      break;
    }
    if (input) input->postTo(core.host());
    // Scripted frames follow the frame count; on the real-time clock they come as fast as the
    // window presents.
    inputs.feed(f, core);
    core.step();
    if (screenshot && f == frames) writeImage(render->readScreen(), *screenshot, screenshotKind);
    render->present();
  }
  input.reset();  // the reader is gone before the core it fed
  return 0;
}

}  // namespace orvel::cli
