// A song or sound as a scene asset: the decoded clip behind an "AudioClip" reference in a
// document, a bundle entry or a "file://" request. Songs come from users, so decoding failures
// never throw out of a request: they leave an empty clip and a message.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/scene/Asset.h"

namespace engine {

class AudioClipAsset : public Asset {
 public:
  static constexpr std::string_view kAssetType = "AudioClip";
  std::string_view assetType() const override { return kAssetType; }

  // A null clip is taken as the empty clip.
  explicit AudioClipAsset(AudioClipPtr clip);

  const AudioClipPtr& clip() const { return clip_; }
  const std::string& name() const { return clip_->name(); }
  double lengthSeconds() const { return clip_->lengthSeconds(); }
  std::int64_t frames() const { return clip_->frames(); }
  bool empty() const { return clip_->heldFrames() == 0; }

  // Rate and channels clips are decoded to: the running AudioSystem's, else 44100 Hz stereo.
  // Safe from worker threads.
  static int decodeRate();
  static int decodeChannels();
  static void setDecodeFormat(int sampleRate, int channels);

  // Decodes a file at the decode format. Never throws: on failure error names the file and
  // the reason, and the asset holds an empty clip named after the file. With a range the clip
  // holds only that part of the song (AudioDecoder::decodeFile).
  static std::shared_ptr<AudioClipAsset> decode(const std::string& path, std::string& error,
                                                AudioRange keep = {});

 private:
  AudioClipPtr clip_;
};

// Adds the "AudioClip" loader to AssetLoaders::global(). Bundle entries are decoded from a
// private temporary file, since the decoder reads files only.
void registerAudioClipLoader();

}  // namespace engine
