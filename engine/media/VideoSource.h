// A video on a scene object: opens a file by path, plays it on the engine clock (scaled time),
// seeks in milliseconds, and keeps its current picture in a texture, uploaded only on frames
// where the picture changed. Its own sound plays through the world's AudioSystem, kept with the
// picture, unless muted. Events arrive on the main thread, after the object's update, both as
// C++ callbacks and as methods called by name on a receiver object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/video/VideoEvent.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoInfo.h"

namespace engine {

class Texture;
class AudioClipRequest;
class AudioMixer;
class AudioPlayer;
class Object;
class VideoPlayer;

class VideoSource : public Component {
 public:
  using EventHandler = std::function<void(VideoSource&, VideoEventType, const std::string& error)>;

  VideoSource();
  VideoSource(const VideoSource& other);
  ~VideoSource() override;

  static void reflect(TypeBuilder<VideoSource>& b);

  // Document fields. A non-empty path opens when the object first wakes.
  std::string path;
  bool autoPlay = false;
  bool loop = false;
  bool muted = false;
  // Methods called by name (no argument; "onError" gets the message) on every component of the
  // receiver, or of this source's own object when the receiver is unset. Empty: not called.
  Ref<Object> eventReceiver;
  std::string onReadyToPlay;
  std::string onFirstFrameReady;
  std::string onStarted;
  std::string onFinished;
  std::string onError;

  // Returns an id for removeEventHandler. Handlers run in the order they were added.
  int addEventHandler(EventHandler handler);
  void removeEventHandler(int id);

  // Opens `file` (closing what was open); an empty path closes. Missing, corrupt or unsupported
  // files raise Error with a message naming the file, never FirstFrameReady, and log it.
  void open(const std::string& file, bool autoPlayWhenReady);
  void open(const std::string& file) { open(file, autoPlay); }
  void close();
  void play();
  void pause();
  // Milliseconds on the video's clock, clamped to [0, duration]; shown by the next update.
  void seek(double timeMs);
  void seekMs(float timeMs) { seek(timeMs); }
  void setMuted(bool on);
  void setLooping(bool on);

  bool isPlaying() const;
  bool isReady() const;
  bool hasFailed() const;
  const std::string& error() const;
  const VideoInfo& info() const;  // valid once ready
  double currentTimeMs() const;
  double durationMs() const;

  // The current picture (rows top first); null before the first one. Valid until the next
  // update of this component.
  const VideoFrame* frame() const;
  // The picture as a texture asset; null before the first picture. The same object for the life
  // of the source (its size follows the picture), so whoever draws with it keeps it; the GPU
  // copy is refreshed at its next draw after a change.
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Counts picture changes; a reader compares it to know whether to redraw.
  std::uint64_t frameVersion() const { return frameVersion_; }
  // The voice of the file's sound track once it is decoded; null for a file without sound or
  // without an AudioSystem. Its position follows the picture's time.
  AudioPlayer* soundPlayer() const { return sound_.get(); }

  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void uploadFrame();
  void startSound(const std::string& file);
  void stopSound();
  void syncSound();
  void deliver(VideoEventType type, const std::string& error);
  void callByName(const std::string& method, VideoEventType type, const std::string& error);

  std::unique_ptr<VideoPlayer> player_;  // not copied: each copy opens its own file
  std::shared_ptr<Texture> texture_;
  std::uint64_t frameVersion_ = 0;
  std::shared_ptr<AudioClipRequest> soundRequest_;
  std::shared_ptr<AudioPlayer> sound_;
  std::weak_ptr<AudioMixer> mixer_;
  struct Handler {
    int id;
    EventHandler fn;
  };
  std::vector<Handler> handlers_;
  int nextHandler_ = 1;
};

}  // namespace engine
