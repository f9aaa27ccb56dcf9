/*
 * Decodes songs into clip assets at one process-wide format and registers the loader that does the
 * same for document assets. decode() reads a file and reports failure through its error string
 * together with an empty clip. The loader receives bytes, so it writes them to a temporary file,
 * runs decode() on that, and turns a reported error into an exception. setDecodeFormat() affects
 * later decodes; existing clips keep their format.
 */
#include "engine/media/AudioClipAsset.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"
#include "engine/doc/AssetSource.h"

namespace engine {

namespace {
std::atomic<int> gRate{44100};
std::atomic<int> gChannels{2};

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// A private copy of a bundle entry, under the entry's own file name (the decoder names clips
// after their file), removed with this object.
class TemporaryFile {
 public:
  TemporaryFile(const std::vector<std::uint8_t>& bytes, const std::string& entryPath) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-clip-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, which is why pattern is a mutable
    // string and becomes dir_ only afterwards.
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary folder for decoding");
    dir_ = pattern;
    std::string name = std::filesystem::path(entryPath).filename().string();
    // These names would not denote a file inside dir_: an entry path ending in "/" has an empty
    // filename, and "." or ".." are folders.
    if (name.empty() || name == "." || name == "..") name = "clip";
    path_ = (dir_ / name).string();
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file for decoding");
    std::size_t done = 0;
    // write() may accept fewer bytes than asked, so the loop continues from done until all are
    // out. Empty input skips it and leaves an empty file.
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        ::close(fd);
        throw std::runtime_error("cannot write a temporary file for decoding");
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ~TemporaryFile() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error, which must not
    // leave a destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};
}  // namespace

// name(), frames() and the other accessors dereference clip_ unchecked, so null is replaced here
// by an empty clip in the current format.
AudioClipAsset::AudioClipAsset(AudioClipPtr clip)
    : clip_(clip ? std::move(clip) : AudioClip::empty("", decodeChannels(), decodeRate())) {}

int AudioClipAsset::decodeRate() { return gRate.load(); }
int AudioClipAsset::decodeChannels() { return gChannels.load(); }

void AudioClipAsset::setDecodeFormat(int sampleRate, int channels) {
  // Built before either store, so a refused format leaves the previous one in place.
  AudioDecoder check(sampleRate, channels);  // throws for values the decoder refuses
  gRate = sampleRate;
  gChannels = channels;
}

std::shared_ptr<AudioClipAsset> AudioClipAsset::decode(const std::string& path, std::string& error,
                                                       AudioRange keep) {
  error.clear();
  AudioDecodeResult r = AudioDecoder(decodeRate(), decodeChannels()).decodeFile(path, keep);
  if (!r.ok()) {
    error = r.error.empty() ? "cannot decode " + path : r.error;
    auto a = std::make_shared<AudioClipAsset>(
        AudioClip::empty(stem(path), decodeChannels(), decodeRate()));
    // A failed asset still carries its path and the file's stem as its name: "/a/song.ogg" gives
    // "song".
    a->setPath(path);
    return a;
  }
  auto a = std::make_shared<AudioClipAsset>(std::move(r.clip));
  a->setPath(path);
  return a;
}

void registerAudioClipLoader() {
  AssetLoaders::global().add(
      std::string(AudioClipAsset::kAssetType),
      [](std::vector<std::uint8_t> bytes, const std::string& path, AssetSource& from) {
        std::string error;
        std::shared_ptr<AudioClipAsset> asset;
        {
          // The inner scope deletes the temporary file as soon as decoding ends, before the error
          // is examined.
          TemporaryFile file(bytes, path);
          bytes = {};
          asset = AudioClipAsset::decode(file.path(), error);
        }
        // A document that names a song which does not decode is a broken document.
        if (!error.empty()) throw std::runtime_error(from.describe() + ":" + path + ": " + error);
        // decode() stored the temporary file's path, which no longer exists; the asset must carry
        // the entry's path.
        asset->setPath(path);
        return std::static_pointer_cast<Asset>(asset);
      });
}

}  // namespace engine
