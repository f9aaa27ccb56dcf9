// "file://" song requests: a local song decoded into a clip on a worker, seen done on the main
// thread at a frame boundary (in headless runs always the next frame's load stage). What a song
// loader polls or awaits in a routine.
#pragma once

#include <memory>
#include <string>

#include "engine/media/AudioClipAsset.h"
#include "engine/scene/WorkerOperation.h"

namespace engine {

class AudioClipRequest : public WorkerOperation {
 public:
  // Starts at once; main thread, with an OperationPump for the world. The URL is "file://..."
  // (escapes decoded) or a plain path; other schemes fail the request. With a range only that
  // part of the song is kept (AudioDecoder::decodeFile).
  static std::shared_ptr<AudioClipRequest> get(const std::string& url, AudioRange keep = {});

  const std::string& url() const { return url_; }
  // Valid once done: the decoded clip, or an empty clip when error() says why not. Never null.
  const std::shared_ptr<AudioClipAsset>& clip() const { return clip_; }

 private:
  std::string url_;
  std::shared_ptr<AudioClipAsset> clip_;
};

}  // namespace engine
