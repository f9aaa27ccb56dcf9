// The composition's aspect: the code the host and the documents use ("0" to "3"), its pixel
// size, and whether templates carry a variant of it. Codes are parsed once, where a record or a
// host message comes in; everything past that holds an `Aspect`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/scene/ReflectFwd.h"

namespace orvel {

enum class Aspect : std::uint8_t { Portrait, InstaPortrait, Square, Landscape };

struct AspectInfo {
  Aspect aspect;
  std::string_view code;   // as the host sends it
  std::string_view ratio;  // as people say it
  int width, height;       // the composition's nominal pixels
  bool templateVariant;    // templates carry a variant for it
};

inline constexpr AspectInfo kAspects[] = {
    {Aspect::Portrait, "0", "9:16", 720, 1280, true},
    {Aspect::InstaPortrait, "1", "4:5", 720, 900, true},
    {Aspect::Square, "2", "1:1", 720, 720, true},
    {Aspect::Landscape, "3", "16:9", 1280, 720, false},
};

constexpr const AspectInfo& aspectInfo(Aspect a) { return kAspects[static_cast<std::size_t>(a)]; }
constexpr std::string_view aspectCode(Aspect a) { return aspectInfo(a).code; }
constexpr bool hasTemplateVariant(Aspect a) { return aspectInfo(a).templateVariant; }

// Null for anything but a known code.
constexpr std::optional<Aspect> parseAspect(std::string_view code) {
  for (const AspectInfo& info : kAspects)
    if (info.code == code) return info.aspect;
  return std::nullopt;
}

// One of four things, by aspect.
template <class T>
constexpr T& byAspect(Aspect a, T& portrait, T& insta, T& square, T& landscape) {
  switch (a) {
    case Aspect::Portrait:
      return portrait;
    case Aspect::InstaPortrait:
      return insta;
    case Aspect::Square:
      return square;
    case Aspect::Landscape:
      break;
  }
  return landscape;
}

// One of the three template variants; null for an aspect without one.
template <class T>
constexpr T* byTemplateAspect(Aspect a, T* portrait, T* insta, T* square) {
  T* none = nullptr;
  return byAspect(a, portrait, insta, square, none);
}

}  // namespace orvel

// Stored in documents and set by name as its code.
template <>
struct engine::EnumNames<orvel::Aspect> {
  static constexpr std::pair<orvel::Aspect, std::string_view> values[] = {
      {orvel::Aspect::Portrait, "0"},
      {orvel::Aspect::InstaPortrait, "1"},
      {orvel::Aspect::Square, "2"},
      {orvel::Aspect::Landscape, "3"}};
};
