// Small songs and files for the media tests, made with the ffmpeg tool on first use and kept in
// the build tree, plus readers of recordings that go through ffprobe, independent of the code
// that wrote them.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace mediatest {

// A song: `seconds` of a 110 Hz tone (strong in the lowest spectrum bin) at `rate`, stereo.
std::string song(double seconds, int rate = 44100, const std::string& ext = "wav");
std::string truncatedSong();  // an AAC song cut to a third of its bytes
std::string notAudio();       // text named like a song

// ffprobe -show_streams -show_format -count_frames as JSON.
nlohmann::json probe(const std::filesystem::path& file);
const nlohmann::json* streamOf(const nlohmann::json& info, const std::string& type);
double number(const nlohmann::json& value);  // ffprobe's numbers come as strings
// The first picture of a video as RGB bytes, decoded by the ffmpeg tool.
std::string firstFrameRgb(const std::filesystem::path& file);

std::filesystem::path scratchDir(const std::string& name);  // fresh, per test process

}  // namespace mediatest
