// Registers the media components (AudioSource, VideoSource, VideoSurface, MovieRecorder) and
// the "AudioClip" asset loader. Idempotent.
#pragma once

namespace engine {

void registerMediaTypes();

}  // namespace engine
