// The video module's names for the shared FFmpeg handles (private to engine/video).
#pragma once

#include "engine/ffmpeg/FfmpegHandles.h"

namespace engine {

using FormatHandle = ff::InputFormatPtr;
using CodecHandle = ff::CodecPtr;
using PacketHandle = ff::PacketPtr;
using FrameHandle = ff::FramePtr;

}  // namespace engine
