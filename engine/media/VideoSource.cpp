/*
 * Drives a video player and a matching sound voice from a component's life cycle. Opening a path
 * starts the picture and a separate sound request; each update then advances the player by the
 * world clock, uploads a changed picture, lines the sound up with it, and last hands the player's
 * events to C++ handlers and to methods found by name. The public fields are the settings and
 * outlive the player, which is created at the first non-empty open and dropped in onDestroy, so
 * the public calls have to cope with its absence.
 */
#include "engine/media/VideoSource.h"

#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/media/AudioClipRequest.h"
#include "engine/media/AudioSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

namespace {
VideoPlayerOptions playerOptions() {
  VideoPlayerOptions o;
  // A live window never waits for the decoder; headless runs take the exact picture.
  World* w = World::current();
  o.waitForFrames = !w || w->clock().mode() == Clock::Mode::FixedStep;
  return o;
}
}  // namespace

VideoSource::VideoSource() = default;

// Takes over the settings only: player, texture, voice and C++ handlers start empty, so handlers
// must be added again on the copy.
VideoSource::VideoSource(const VideoSource& other)
    : Component(other),
      path(other.path),
      autoPlay(other.autoPlay),
      loop(other.loop),
      muted(other.muted),
      eventReceiver(other.eventReceiver),
      onReadyToPlay(other.onReadyToPlay),
      onFirstFrameReady(other.onFirstFrameReady),
      onStarted(other.onStarted),
      onFinished(other.onFinished),
      onError(other.onError) {}

VideoSource::~VideoSource() { stopSound(); }

void VideoSource::reflect(TypeBuilder<VideoSource>& b) {
  b.field("path", &VideoSource::path)
      .field("autoPlay", &VideoSource::autoPlay)
      .field("loop", &VideoSource::loop)
      .field("muted", &VideoSource::muted)
      .field("eventReceiver", &VideoSource::eventReceiver)
      .field("onReadyToPlay", &VideoSource::onReadyToPlay)
      .field("onFirstFrameReady", &VideoSource::onFirstFrameReady)
      .field("onStarted", &VideoSource::onStarted)
      .field("onFinished", &VideoSource::onFinished)
      .field("onError", &VideoSource::onError)
      .method("open", static_cast<void (VideoSource::*)(const std::string&)>(&VideoSource::open))
      .method("close", &VideoSource::close)
      .method("play", &VideoSource::play)
      .method("pause", &VideoSource::pause)
      .method("seek", &VideoSource::seekMs)
      .method("setMuted", &VideoSource::setMuted)
      .method("setLooping", &VideoSource::setLooping);
}

// Ids count up from 1 and are not reused, so an id kept after its removal can't hit a later
// handler.
int VideoSource::addEventHandler(EventHandler handler) {
  handlers_.push_back({nextHandler_, std::move(handler)});
  return nextHandler_++;
}

void VideoSource::removeEventHandler(int id) {
  std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

void VideoSource::awake() {
  if (!path.empty()) open(path, autoPlay);
}

void VideoSource::open(const std::string& file, bool autoPlayWhenReady) {
  path = file;
  if (file.empty()) {
    close();
    return;
  }
  // The player is reused by later opens, so its options stay as the clock mode was when it was
  // created.
  if (!player_) player_ = std::make_unique<VideoPlayer>(playerOptions());
  player_->setLooping(loop);
  player_->setMuted(muted);
  player_->open(file, autoPlayWhenReady);
  startSound(file);
}

void VideoSource::close() {
  if (player_) player_->close();
  stopSound();
}

void VideoSource::startSound(const std::string& file) {
  // Dropping the old request first keeps a late result of the previous file from becoming the
  // voice of this one.
  stopSound();
  if (!AudioSystem::current()) return;
  // Decoded beside the picture; a file without sound simply ends up with no voice.
  soundRequest_ = AudioClipRequest::get(file);
}

void VideoSource::stopSound() {
  soundRequest_.reset();
  // The weak pointer lets the mixer go away first; then only the reference to the voice is
  // dropped.
  if (auto m = mixer_.lock(); m && sound_) m->destroyPlayer(sound_);
  sound_.reset();
}

// The sound follows the picture: it plays while the picture plays and is moved to the
// picture's time when they are further apart than a frame or two (a seek, a wrap, a time scale
// that held the picture while samples went on).
void VideoSource::syncSound() {
  if (soundRequest_ && soundRequest_->isDone()) {
    // Moving the request out makes this run once per file, whether or not it gave a clip.
    auto request = std::move(soundRequest_);
    AudioSystem* audio = AudioSystem::current();
    if (request->ok() && audio) {
      mixer_ = audio->sharedMixer();
      sound_ = audio->mixer().createPlayer();
      sound_->setClip(request->clip()->clip());
    }
  }
  if (!sound_) return;
  sound_->setMute(muted);
  const bool picturePlays = player_->isReady() && player_->isPlaying();
  if (!picturePlays) {
    if (sound_->isPlaying()) sound_->pause();
    return;
  }
  const double at = player_->currentTimeMs() / 1000.0;
  // The sound may be shorter than the picture: with 8 s of sound and the picture at 9000 ms, 9.0
  // >= 8 keeps the voice paused until a wrap or seek brings the time back.
  if (at >= sound_->clip()->lengthSeconds()) {
    if (sound_->isPlaying()) sound_->pause();
    return;
  }
  if (!sound_->isPlaying()) {
    // Position before play, or the voice would resume from where it was paused.
    sound_->setPosition(at);
    sound_->play();
  } else if (std::abs(sound_->position() - at) > 0.07) {
    // With the picture at 12.10 s, a voice at 12.05 is left alone and one at 12.00 is moved;
    // correcting every small drift would make the sound jump.
    sound_->setPosition(at);
  }
}

// Without a player the request is dropped, not remembered; pause and seek behave the same.
void VideoSource::play() {
  if (player_) player_->play();
}
void VideoSource::pause() {
  if (player_) player_->pause();
}
void VideoSource::seek(double timeMs) {
  if (player_) player_->seek(timeMs);
}
void VideoSource::setMuted(bool on) {
  muted = on;
  if (player_) player_->setMuted(on);
}
void VideoSource::setLooping(bool on) {
  loop = on;
  if (player_) player_->setLooping(on);
}

bool VideoSource::isPlaying() const { return player_ && player_->isPlaying(); }
bool VideoSource::isReady() const { return player_ && player_->isReady(); }
bool VideoSource::hasFailed() const { return player_ && player_->hasFailed(); }
const std::string& VideoSource::error() const {
  static const std::string none;
  return player_ ? player_->error() : none;
}
const VideoInfo& VideoSource::info() const {
  static const VideoInfo none;
  return player_ ? player_->info() : none;
}
double VideoSource::currentTimeMs() const { return player_ ? player_->currentTimeMs() : 0.0; }
double VideoSource::durationMs() const { return player_ ? player_->durationMs() : 0.0; }
const VideoFrame* VideoSource::frame() const { return player_ ? player_->frame() : nullptr; }

void VideoSource::update() {
  if (!player_) return;
  World* w = world();
  player_->update(w ? w->clock().deltaTime() : 0.0);
  if (player_->frameChanged()) {
    // Counted outside the guarded upload, so the version moves even when the upload fails.
    ++frameVersion_;
    guarded("Video texture upload ", [&] { uploadFrame(); });
  }
  guarded("Video sound ", [&] { syncSound(); });
  // Events go out last, so receivers see the new picture. A receiver may end in onDestroy, which
  // resets player_, hence the test before each poll.
  VideoEvent e;
  while (player_ && player_->pollEvent(e)) deliver(e.type, e.error);
}

void VideoSource::uploadFrame() {
  const VideoFrame* f = player_->frame();
  if (!f || f->width <= 0 || f->height <= 0) return;
  if (!texture_) {
    texture_ = std::make_shared<Texture>(f->width, f->height);
    texture_->setPath(path);
  }
  texture_->setPixels(f->width, f->height, f->pixels);
}

void VideoSource::deliver(VideoEventType type, const std::string& error) {
  if (type == VideoEventType::Error) log::error(cat("Video: ", error));
  auto handlers = handlers_;  // a handler may add or remove handlers
  // The copy decides who hears this event: a handler removed meanwhile still runs, and one added
  // waits for the next event.
  for (auto& h : handlers)
    guarded(cat("Video event ", videoEventName(type), " handler "),
            [&] { h.fn(*this, type, error); });
  switch (type) {
    case VideoEventType::ReadyToPlay:
      callByName(onReadyToPlay, type, error);
      break;
    case VideoEventType::FirstFrameReady:
      callByName(onFirstFrameReady, type, error);
      break;
    case VideoEventType::Started:
      callByName(onStarted, type, error);
      break;
    case VideoEventType::FinishedPlaying:
      callByName(onFinished, type, error);
      break;
    case VideoEventType::Error:
      callByName(onError, type, error);
      break;
  }
}

void VideoSource::callByName(const std::string& method, VideoEventType type,
                             const std::string& error) {
  if (method.empty()) return;
  Object* target = eventReceiver ? eventReceiver.get() : &object();
  // Gathered before the first call, since a called method may add or remove components and shift
  // the indices; a Ref that has become null is skipped below.
  std::vector<Ref<Component>> components;
  for (std::size_t i = 0; i < target->componentCount(); ++i)
    components.emplace_back(target->component(i));
  bool received = false;
  for (auto& ref : components) {
    Component* c = ref.get();
    if (!c) continue;
    const TypeInfo* t = c->typeInfo();
    const MethodInfo* m = t ? t->findMethod(method) : nullptr;
    if (!m) continue;
    received = true;
    guarded(cat("Video event ", videoEventName(type), " -> ", target->name(), ".", method, " "),
            [&] {
              m->invoke(
                  c, type == VideoEventType::Error ? std::string_view(error) : std::string_view());
            });
  }
  if (!received)
    log::warning(cat("Video event ", videoEventName(type), ": no component of '", target->name(),
                     "' has a method ", method));
}

void VideoSource::onDestroy() {
  stopSound();
  player_.reset();
  // Releases only this source's share; whoever else holds the texture keeps it.
  texture_.reset();
}

}  // namespace engine
