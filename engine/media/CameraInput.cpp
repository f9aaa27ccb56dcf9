#include "engine/media/CameraInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuFrameReader.h"
#include "engine/gfx/GpuReadback.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/GpuYuv420.h"
#include "engine/record/Mp4Recorder.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
// Only with ORVEL_GPU_COLOUR_CONVERSION=1: on a software rasteriser the pass costs the process
// about five times the CPU of the recorder's own conversion (bench/export/NOTES.md), so the CPU
// converts unless asked, where a GPU may be measured.
bool gpuConversionAsked() {
  const char* v = std::getenv("ORVEL_GPU_COLOUR_CONVERSION");
  return v && *v && std::string_view(v) != "0";
}
}  // namespace

CameraInput::CameraInput(MovieRecorder& recorder, RenderFn render)
    : CameraInput(recorder, Drawing{[render = std::move(render)](GpuRenderTarget& target,
                                                                 bool) -> GpuRenderTarget& {
                    if (render) render(target);
                    return target;
                  }}) {}

CameraInput::CameraInput(MovieRecorder& recorder, Drawing drawing)
    : draw_(std::move(drawing.draw)) {
  GpuContext* gpu = GpuContext::current();
  if (!gpu) throw std::logic_error("a camera input needs a current GPU context");
  RenderTargetDesc desc;
  desc.width = recorder.width;
  desc.height = recorder.height;
  desc.depth = DepthFormat::Depth24;
  // With a reader thread the next picture is drawn while the last one is read, each into a
  // target of its own; without one, into a single target read back through pixel buffers.
  // Where asked and the size allows, the GPU converts each picture for the encoder and the reader
  // reads the conversion: then two pictures in turn are enough to draw one while the other
  // converts.
  reader_ = GpuFrameReader::create(*gpu, kReadsInFlight);
  if (reader_ && GpuYuv420::fits(recorder.width, recorder.height) && gpuConversionAsked()) {
    yuv_ = std::make_unique<GpuYuv420>(*gpu);
    for (int i = 0; i < kReadsInFlight + 1; ++i)
      converted_.push_back(
          gpu->createRenderTarget(GpuYuv420::targetDesc(recorder.width, recorder.height)));
  }
  const int targets = yuv_ ? 2 : reader_ ? kReadsInFlight + 1 : 1;
  for (int i = 0; i < targets; ++i) own_.push_back(gpu->createRenderTarget(desc));
  target_ = own_.front().get();
  begin(recorder);
}

// A single camera whose pass only shows the composition texel for pixel is not drawn: its
// picture is the composition's, read from there.
CameraInput::Drawing CameraInput::camerasDrawing(const std::vector<Camera*>& cameras) {
  if (!RenderSystem::current()) throw std::logic_error("a camera input needs a render system");
  std::vector<Ref<Camera>> refs(cameras.begin(), cameras.end());
  return {[refs](GpuRenderTarget& target, bool elsewhere) -> GpuRenderTarget& {
    RenderSystem* render = RenderSystem::current();
    if (!render) return target;
    std::vector<Camera*> live;
    for (auto& r : refs)
      if (Camera* c = r.get(); c && c->isActiveAndEnabled()) live.push_back(c);
    if (live.size() == 1 && elsewhere) return render->renderCameraForRead(*live.front(), target);
    std::stable_sort(live.begin(), live.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    for (Camera* c : live) render->renderCamera(*c, target);
    return target;
  }};
}

CameraInput::CameraInput(MovieRecorder& recorder, const std::vector<Camera*>& cameras)
    : CameraInput(recorder, camerasDrawing(cameras)) {}

CameraInput::CameraInput(MovieRecorder& recorder, GpuRenderTarget& target) : target_(&target) {
  if (target.width() != recorder.width || target.height() != recorder.height)
    throw std::invalid_argument(cat("a camera input reads ", recorder.width, "x", recorder.height,
                                    " pictures, the target is ", target.width(), "x",
                                    target.height()));
  begin(recorder);
}

void CameraInput::begin(MovieRecorder& recorder) {
  GpuContext* gpu = GpuContext::current();
  if (!gpu) throw std::logic_error("a camera input needs a current GPU context");
  if (!recorder.clock())
    throw std::logic_error("a camera input needs a recorder that is recording");
  World* w = recorder.world();
  if (!w) throw std::logic_error("a camera input needs a recorder in a world");
  if (!reader_) readback_ = std::make_unique<GpuReadback>(*gpu, 3);
  frame_ = std::make_unique<ReadbackFrame>();
  recorder_ = &recorder;
  world_ = w;
  recorder.attach(this);
  hook_ = w->addStageHook(Stage::EndOfFrame, [this] { endOfFrame(); });
}

CameraInput::~CameraInput() {
  if (recorder_) {
    guarded("Camera input flush ", [&] { flush(); });
    recorder_->detach(this);
  }
  detach();
}

void CameraInput::detach() {
  recorder_ = nullptr;
  if (hook_ && world_) world_->removeStageHook(hook_);
  hook_ = 0;
}

void CameraInput::endOfFrame() {
  if (!recorder_) return;
  RecordingClock* clock = recorder_->clock();
  if (!clock || clock->paused()) {
    collect();
    return;
  }
  // Picture n is shown at n / fps; those whose time has come are taken now. Headless with the
  // step at the recording's rate that is exactly one per frame.
  auto due = static_cast<std::int64_t>(std::floor(clock->time() * recorder_->frameRate + 1e-6)) + 1;
  bool rendered = false;
  GpuRenderTarget* read = nullptr;
  while (recorder_->framesCommitted_ < due) {
    if (!rendered) {
      if (reader_) {
        next_ = (next_ + 1) % own_.size();
        target_ = own_[next_].get();
        if (!yuv_) reader_->waitFor(*target_);
      }
      GpuRenderTarget* picture = target_;
      // The GPU conversion reads the picture as drawn into an RGBA8 target: the composition's
      // own 16-bit texels would convert a shade differently.
      if (draw_)
        picture = &draw_(*target_, !yuv_);
      else if (RenderSystem* render = RenderSystem::current())
        render->prepareRead(*target_);
      read = picture;
      if (yuv_) {
        nextConverted_ = (nextConverted_ + 1) % converted_.size();
        read = converted_[nextConverted_].get();
        reader_->waitFor(*read);
        yuv_->convert(*picture->colorTexture(), *read);
      } else if (reader_ && picture != target_) {
        read = &copyForReading(*picture);
      }
      rendered = true;
    }
    const auto frame = static_cast<std::uint64_t>(recorder_->framesCommitted_);
    if (reader_)
      reader_->submit(*read, frame);
    else
      readback_->request(*target_, frame);
    ++recorder_->framesCommitted_;
  }
  collect();
}

GpuRenderTarget& CameraInput::copyForReading(const GpuRenderTarget& picture) {
  const RenderTargetDesc& want = picture.desc();
  if (!copies_.empty() &&
      (copies_.front()->desc().color != want.color || copies_.front()->width() != want.width ||
       copies_.front()->height() != want.height)) {
    for (auto& copy : copies_) reader_->waitFor(*copy);
    copies_.clear();
  }
  if (copies_.empty()) {
    RenderTargetDesc desc = want;
    desc.depth = DepthFormat::None;
    for (int i = 0; i < kReadsInFlight + 1; ++i)
      copies_.push_back(GpuContext::current()->createRenderTarget(desc));
  }
  nextCopy_ = (nextCopy_ + 1) % copies_.size();
  GpuRenderTarget& copy = *copies_[nextCopy_];
  reader_->waitFor(copy);
  copy.copyColorFrom(picture);
  return copy;
}

void CameraInput::collect() {
  if (!recorder_ || !recorder_->active_) return;
  while (reader_ ? reader_->take(*frame_) : readback_->take(*frame_)) {
    const auto& img = frame_->image;
    if (yuv_) {
      const Yuv420Planes planes =
          GpuYuv420::planes(img.rgba.data(), recorder_->width, recorder_->height);
      recorder_->active_->pushVideoFrameYuv420(planes.data, planes.stride);
    } else {
      recorder_->active_->pushVideoFrame(img.rgba.data(), static_cast<std::size_t>(img.width) * 4,
                                         false);
    }
  }
}

void CameraInput::flush() {
  if (reader_)
    reader_->finish();
  else if (readback_)
    readback_->finish();
  else
    return;
  collect();
}

}  // namespace engine
