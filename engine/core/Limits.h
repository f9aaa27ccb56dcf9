// Every bound that outside input can run into, in one place. Bundle files, photos, songs,
// videos, fonts, documents and host messages come from users and the network; each reader
// checks the relevant bound before it allocates or loops, and fails with a clear error.
// docs/limits.md explains each value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::limits {

// Documents (scenes, template objects, host records, preferences).
inline constexpr std::size_t kJsonMaxDepth = 64;
inline constexpr std::size_t kJsonMaxBytes = 16u << 20;        // one document
inline constexpr std::size_t kJsonMaxStringBytes = 1u << 20;   // one string value
inline constexpr std::size_t kJsonMaxElements = 1u << 20;      // values in one document
inline constexpr std::size_t kDocumentMaxObjects = 100000;     // scene objects in one document
inline constexpr std::size_t kHostMessageMaxBytes = 1u << 20;  // one host message argument
inline constexpr std::size_t kHostQueueMaxMessages = 10000;    // queued and not yet delivered

// Bundle files (zip archives).
inline constexpr std::size_t kArchiveMaxEntries = 10000;
inline constexpr std::uint64_t kArchiveMaxEntryBytes = 256ull << 20;  // one entry, uncompressed
inline constexpr std::uint64_t kArchiveMaxTotalBytes = 1ull << 30;    // all entries, uncompressed
inline constexpr std::uint64_t kArchiveMaxCompressionRatio = 200;     // uncompressed : compressed
inline constexpr std::uint64_t kArchiveRatioFloorBytes = 1u << 20;    // ratio checked above this
inline constexpr std::size_t kArchiveMaxNameBytes = 512;
inline constexpr std::uint64_t kArchiveMaxFileBytes = 1ull << 30;  // the archive file itself

// Images (photos, textures in bundles, stickers).
inline constexpr std::uint64_t kImageMaxPixels = 64ull * 1000 * 1000;  // decoded width x height
inline constexpr std::uint32_t kImageMaxSide = 16384;
inline constexpr std::uint64_t kImageMaxFileBytes = 128ull << 20;
inline constexpr int kJpegMaxScans = 100;  // progressive JPEG passes
inline constexpr std::uint64_t kJpegMaxMemoryBytes = 512ull << 20;
inline constexpr std::size_t kExifMaxBytes = 64u << 10;  // APP1 segment scanned
inline constexpr std::size_t kExifMaxIfdEntries = 512;
inline constexpr int kRenderTextureMaxSide = 8192;  // render texture from a document
// Decodes whose declared size is over kImageLargeDecodePixels hold the whole image in memory
// before it is scaled down: at most kImageMaxLargeDecodes of them run at once, process-wide.
inline constexpr std::uint64_t kImageLargeDecodePixels = 4ull * 1000 * 1000;
inline constexpr int kImageMaxLargeDecodes = 2;
// Photos in one template load (imagesPath, ImagesPath, ChangeImages); docs/limits.md gives the
// memory an export needs at this count.
inline constexpr std::size_t kTemplateMaxPhotos = 100;
// Free texts in one slideshow text record (EditText).
inline constexpr std::size_t kSlideshowMaxTexts = 100;

// Audio and video.
inline constexpr double kAudioMaxSeconds = 20.0 * 60.0;  // one decoded song
inline constexpr int kAudioMaxChannels = 8;
inline constexpr int kAudioMaxSampleRate = 384000;            // Hz, a song's declared rate
inline constexpr int kAudioMaxConsecutiveDecodeErrors = 100;  // a song's packets; then it is broken
inline constexpr std::uint64_t kVideoMaxPixels = 4096ull * 4096ull;  // one video frame
inline constexpr double kVideoMaxSeconds = 60.0 * 60.0;
inline constexpr int kVideoMaxConsecutiveDecodeErrors = 1000;  // then the stream ends there

// Text and fonts.
inline constexpr std::uint64_t kFontMaxFileBytes = 64ull << 20;
inline constexpr std::size_t kTextMaxCodepoints = 10000;  // one text shaped at once
inline constexpr int kTextMaxPixelSize = 512;
inline constexpr int kTextGlyphMaxSide = 1024;  // one rendered glyph bitmap
inline constexpr int kTextAtlasMaxSide = 4096;  // glyph atlas texture side

// Files read through "file://" requests.
inline constexpr std::uint64_t kFileRequestMaxBytes = 1ull << 30;

// Preferences.
inline constexpr std::uint64_t kPreferencesMaxFileBytes = 4u << 20;

// Numbers in preferences and host messages, each checked before use; a value outside is refused
// (logged with the message or key) and the one in use stays.
inline constexpr double kLaunchMaxWaitSeconds =
    60.0;  // waitingLuanchTime, the "waitingTime" preference
inline constexpr long long kAndroidMaxVersion = 1000;  // checkAndroidVersion (an SDK level)
inline constexpr double kVideoSurfaceMaxSide = 16384;  // VideoSizeChange, canvas units

// Animation and particles (clips, controllers and particle systems in bundles).
inline constexpr int kAnimationMaxLoopsPerFrame =
    16;  // loop passes (clip events, particle cycles) one frame runs
// One system's live particles, and the particles it emits in one frame (rate and bursts
// together; the excess is dropped, not carried over). Shipped templates use up to 600 and 120 a
// second. A template at the clamp still costs: its export takes about twice as long as at the
// template's own settings, nearly all of it in rasterising the particles (their simulation and
// draw list take about a millisecond a frame; docs/engine-particles.md).
inline constexpr std::size_t kParticleMaxParticles = 5000;
inline constexpr std::size_t kParticleMaxEmissionsPerStep = 1000;

// Touch scripts (JSON lines of touch events fed to the desktop command).
inline constexpr std::uint64_t kTouchScriptMaxBytes = 16u << 20;
inline constexpr std::size_t kTouchScriptMaxEvents = 1u << 20;
inline constexpr std::uint64_t kTouchScriptMaxFrame =
    1000000;                                              // about 9 hours at 30 frames a second
inline constexpr double kTouchScriptMaxCoordinate = 1e6;  // pixels either way from the origin
// Host-message lines read from standard input (orvel run --stdin): a longer line is passed on as
// it is (and refused by the parser); past the lines held, the reader waits for the frames.
inline constexpr std::size_t kStdinLineMaxBytes = 2 * kHostMessageMaxBytes;
inline constexpr std::size_t kStdinMaxHeldLines = kHostQueueMaxMessages;
inline constexpr std::size_t kStdinLinesPerFrame = kHostQueueMaxMessages / 10;

// Host-message scripts (JSON lines of host messages fed to the desktop command).
inline constexpr std::uint64_t kHostScriptMaxFrame =
    1000000;  // a line's "frame", or its "time" in frames

}  // namespace engine::limits
