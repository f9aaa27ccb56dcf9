// The picture side of a recording: at the end of each frame, while the recording's clock runs,
// it renders into a target of the recording size (or takes a target already drawn, such as the
// headless screen), reads it back without stalling and hands the pictures to the recorder. The
// clock decides how many pictures are due, so a paused recording takes none and a resumed one
// goes on without a gap; several inputs on one recorder never feed a picture twice.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/media/MovieRecorder.h"
#include "engine/scene/Ref.h"

namespace engine {

class Camera;
class GpuContext;
class GpuFrameReader;
class GpuReadback;
class GpuRenderTarget;
class GpuYuv420;
struct ReadbackFrame;
class World;

class CameraInput final : public RecordingInput {
 public:
  // Draws one picture into the target (recording size, RGBA8 with depth, rows top first).
  using RenderFn = std::function<void(GpuRenderTarget& target)>;

  // Renders with `render` into a target of its own. The GPU context must be current; the
  // recorder must be recording. Throws std::logic_error otherwise.
  CameraInput(MovieRecorder& recorder, RenderFn render);
  // Renders the cameras (in depth order, each into the whole picture with its canvases) through
  // the running RenderSystem. Throws std::logic_error without one.
  CameraInput(MovieRecorder& recorder, const std::vector<Camera*>& cameras);
  // Reads back `target` as drawn by the frame; it must have the recording size and outlive
  // the input. Throws std::invalid_argument for another size. With the render system's screen
  // off, a render texture's target is drawn for the read; the screen itself is not drawn then.
  CameraInput(MovieRecorder& recorder, GpuRenderTarget& target);
  // Stopping: the pictures still being read back are handed over first.
  ~CameraInput() override;
  CameraInput(const CameraInput&) = delete;
  CameraInput& operator=(const CameraInput&) = delete;

  void flush() override;
  void detach() override;
  bool attached() const { return recorder_ != nullptr; }

 private:
  // Draws one picture into the target, or, where `elsewhere` allows, leaves it and returns
  // another target that already holds the picture (the recording camera only copying the
  // composition).
  using DrawFn = std::function<GpuRenderTarget&(GpuRenderTarget& target, bool elsewhere)>;
  struct Drawing {
    DrawFn draw;
  };
  CameraInput(MovieRecorder& recorder, Drawing drawing);
  static Drawing camerasDrawing(const std::vector<Camera*>& cameras);
  void begin(MovieRecorder& recorder);
  // A target of the picture's own format for the reader to read while the next picture is
  // drawn into `picture`, holding a copy of it.
  GpuRenderTarget& copyForReading(const GpuRenderTarget& picture);
  void endOfFrame();
  void collect();

  MovieRecorder* recorder_ = nullptr;  // cleared by detach; the recorder detaches us first
  World* world_ = nullptr;
  int hook_ = 0;
  // Pictures being read at once by the reader thread; one more target than that is drawn in.
  static constexpr int kReadsInFlight = 2;

  DrawFn draw_;
  std::vector<std::shared_ptr<GpuRenderTarget>> own_;
  std::vector<std::shared_ptr<GpuRenderTarget>> copies_;
  std::size_t nextCopy_ = 0;
  std::size_t next_ = 0;
  GpuRenderTarget* target_ = nullptr;
  // The GPU conversion and the targets it converts into, read in turn; none where it does not
  // fit the size or there is no reader thread.
  std::unique_ptr<GpuYuv420> yuv_;
  std::vector<std::shared_ptr<GpuRenderTarget>> converted_;
  std::size_t nextConverted_ = 0;
  // Declared after the targets it reads, so it ends first.
  std::unique_ptr<GpuFrameReader> reader_;
  std::unique_ptr<GpuReadback> readback_;
  std::unique_ptr<ReadbackFrame> frame_;  // reused: its pixel storage stays allocated
};

}  // namespace engine
