/*
 * Enters the media components and the audio clip loader in the engine's registries on the first
 * call.
 */
#include "engine/media/MediaTypes.h"

#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/MovieRecorder.h"
#include "engine/media/VideoSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/scene/Register.h"

namespace engine {

void registerMediaTypes() {
  // A plain flag without a lock, so calls must not overlap on different threads.
  static bool done = false;
  if (done) return;
  done = true;
  registerComponent<AudioSource>("AudioSource");
  registerComponent<VideoSource>("VideoSource");
  registerComponent<VideoSurface>("VideoSurface");
  registerComponent<MovieRecorder>("MovieRecorder");
  registerAudioClipLoader();
}

}  // namespace engine
