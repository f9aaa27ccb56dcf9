/*
 * Runs MP4 recordings through their stages, one active and possibly several finishing.
 * startRecording puts a started Mp4Recorder in active_ and gives it a clock; stopRecording drains
 * the inputs and moves it to finishing_. The end-of-frame hook polls both places, and a recorder's
 * poll() is what calls complete(), so handlers run on the polling thread. A start that is refused,
 * or a recording that fails, goes through finishing_ too and is reported the same way.
 */
#include "engine/media/MovieRecorder.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/media/AudioSystem.h"
#include "engine/record/Mp4Recorder.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"

namespace engine {

MovieRecorder::MovieRecorder() = default;

// Copies the settings alone: the copy starts idle, without recorder, clock, inputs, hook or C++
// completion handlers.
MovieRecorder::MovieRecorder(const MovieRecorder& other)
    : Component(other),
      width(other.width),
      height(other.height),
      frameRate(other.frameRate),
      sampleRate(other.sampleRate),
      channels(other.channels),
      bitrate(other.bitrate),
      crf(other.crf),
      keyframeInterval(other.keyframeInterval),
      fileName(other.fileName),
      folder(other.folder),
      completionReceiver(other.completionReceiver),
      onComplete(other.onComplete) {}

MovieRecorder::~MovieRecorder() {
  for (auto* input : inputs_) input->detach();
}

void MovieRecorder::reflect(TypeBuilder<MovieRecorder>& b) {
  b.field("width", &MovieRecorder::width)
      .field("height", &MovieRecorder::height)
      .field("frameRate", &MovieRecorder::frameRate)
      .field("sampleRate", &MovieRecorder::sampleRate)
      .field("channels", &MovieRecorder::channels)
      .field("bitrate", &MovieRecorder::bitrate)
      .field("crf", &MovieRecorder::crf)
      .field("keyframeInterval", &MovieRecorder::keyframeInterval)
      .field("fileName", &MovieRecorder::fileName)
      .field("folder", &MovieRecorder::folder)
      .field("completionReceiver", &MovieRecorder::completionReceiver)
      .field("onComplete", &MovieRecorder::onComplete)
      .method("startRecording", &MovieRecorder::startFromMessage)
      .method("stopRecording", &MovieRecorder::stopRecording)
      .method("pauseRecording", &MovieRecorder::pauseRecording)
      .method("resumeRecording", &MovieRecorder::resumeRecording);
}

int MovieRecorder::addCompletionHandler(CompletionHandler handler) {
  handlers_.push_back({nextHandler_, std::move(handler)});
  return nextHandler_++;
}

// Folder "out" and file "a.mp4" give "out/a.mp4"; an absolute fileName replaces the folder.
std::string MovieRecorder::outputPath() const {
  return (folder.empty() ? std::filesystem::path(fileName)
                         : std::filesystem::path(folder) / fileName)
      .string();
}

// startRecording calls this too if no hook is set yet. A hook_ of 0 means none, so a repeated call
// adds no second one.
void MovieRecorder::awake() {
  // Completions are polled every frame, also while this object is inactive.
  if (World* w = world(); w && !hook_)
    hook_ = w->addStageHook(Stage::EndOfFrame, [this] { pollFinished(); });
}

bool MovieRecorder::startRecording() {
  if (active_ && !active_->recording()) {
    // It failed while recording; its failure is still to be reported.
    for (auto* input : inputs_) input->detach();
    inputs_.clear();
    finishing_.push_back(std::move(active_));
    clock_.reset();
  }
  if (active_) {
    log::warning(cat("MovieRecorder on '", object().name(), "': already recording ", outputPath()));
    return false;
  }
  World* w = world();
  if (!w) {
    log::error("MovieRecorder: start needs the object to be in a world");
    return false;
  }
  if (!hook_) awake();
  RecorderConfig config;
  config.width = width;
  config.height = height;
  config.fps = frameRate;
  config.channels = channels;
  config.sampleRate = sampleRate;
  if (channels > 0 && sampleRate <= 0) {
    AudioSystem* audio = AudioSystem::current();
    config.sampleRate = audio ? audio->sampleRate() : 44100;
  }
  config.videoBitrate = bitrate;
  config.crf = crf;
  config.keyframeIntervalSeconds = keyframeInterval;
  config.outputPath = outputPath();
  // The recorder's callback runs from poll() on this thread; it hands over to complete().
  auto recorder =
      std::make_unique<Mp4Recorder>(config, [this](const RecordingResult& r) { complete(r); });
  framesCommitted_ = 0;
  if (!recorder->start()) {
    // The refusal is reported through poll() like any completion.
    finishing_.push_back(std::move(recorder));
    return false;
  }
  // Set after start() has succeeded, so a refused recorder never counts as active. The clock is
  // made later still, which keeps the time spent in start() out of the recording.
  active_ = std::move(recorder);
  clock_ = std::make_unique<RecordingClock>(*w, w->clock().mode() == Clock::Mode::FixedStep
                                                    ? RecordingClock::Mode::FixedStep
                                                    : RecordingClock::Mode::RealTime);
  log::info(cat("Recording ", width, "x", height, " at ", frameRate, " fps to ", outputPath()));
  return true;
}

// The order matters: inputs hand over their last data while active_ and clock_ still exist, then
// let go, and then the file is finished. The loops use a copy of the list, so a change to inputs_
// during a flush cannot invalidate them.
void MovieRecorder::stopRecording() {
  if (!active_) return;
  auto inputs = inputs_;
  for (auto* input : inputs) guarded("Recording input flush ", [&] { input->flush(); });
  for (auto* input : inputs) input->detach();
  inputs_.clear();
  active_->finish();
  finishing_.push_back(std::move(active_));
  clock_.reset();
}

void MovieRecorder::pauseRecording() {
  if (clock_) clock_->setPaused(true);
}

void MovieRecorder::resumeRecording() {
  if (clock_) clock_->setPaused(false);
}

// A recorder that failed stays in active_ until the next start or stop, so the pointer alone does
// not tell.
bool MovieRecorder::isRecording() const { return active_ && active_->recording(); }
bool MovieRecorder::isPaused() const { return clock_ && clock_->paused(); }

void MovieRecorder::attach(RecordingInput* input) { inputs_.push_back(input); }
void MovieRecorder::detach(RecordingInput* input) { std::erase(inputs_, input); }

void MovieRecorder::pollFinished() {
  if (active_) active_->poll();  // a failure mid-recording reports here
  // Indexed, with the size read anew each round, because poll() can run a handler that starts or
  // stops a recording and so adds to finishing_.
  for (std::size_t i = 0; i < finishing_.size();) {
    finishing_[i]->poll();
    if (finishing_[i]->done()) {
      // The recorder may have become done just after the first poll; this one delivers its result
      // before it is erased.
      finishing_[i]->poll();
      finishing_.erase(finishing_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// An active recording is not waited for. The wait itself reports nothing; the poll after it runs
// the completions.
void MovieRecorder::waitForCompletion() {
  for (auto& r : finishing_) r->waitUntilDone();
  pollFinished();
}

void MovieRecorder::complete(const RecordingResult& result) {
  // The recorder itself logs the outcome.
  auto handlers = handlers_;
  for (auto& h : handlers) guarded("Recording completion handler ", [&] { h.fn(result); });
  // The named method is called for successes alone, while the handlers above also get failures.
  if (!result.ok || onComplete.empty()) return;
  Object* target = completionReceiver ? completionReceiver.get() : &object();
  // References are gathered before any call, since an invoked method may change the component
  // list; one that has become null is skipped.
  std::vector<Ref<Component>> components;
  for (std::size_t i = 0; i < target->componentCount(); ++i)
    components.emplace_back(target->component(i));
  for (auto& ref : components) {
    Component* c = ref.get();
    const TypeInfo* t = c ? c->typeInfo() : nullptr;
    const MethodInfo* m = t ? t->findMethod(onComplete) : nullptr;
    if (m)
      guarded(cat("Recording completion ", target->name(), ".", onComplete, " "),
              [&] { m->invoke(c, result.path.string()); });
  }
}

// Blocks until stopped files are complete, because their callbacks hold this object's pointer and
// need it alive.
void MovieRecorder::onDestroy() {
  stopRecording();
  waitForCompletion();
  if (hook_ && world()) world()->removeStageHook(hook_);
  hook_ = 0;
}

}  // namespace engine
