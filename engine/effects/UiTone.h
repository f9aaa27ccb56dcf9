// A tone over a UI graphic: grey, sepia or negative, blended in by `level` (0 leaves the colours,
// 1 applies the tone fully). Graphics drawn with the default shader get it per pixel, texture
// included (the tone shader); others (text with its own shader) get it on their vertex colours.
#pragma once

#include "engine/effects/UiMeshEffect.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

enum class ToneMode { Grayscale, Sepia, Negative };

template <>
struct EnumNames<ToneMode> {
  static constexpr std::pair<ToneMode, std::string_view> values[] = {
      {ToneMode::Grayscale, "Grayscale"},
      {ToneMode::Sepia, "Sepia"},
      {ToneMode::Negative, "Negative"}};
};

class UiTone : public UiMeshEffect {
 public:
  ToneMode toneMode = ToneMode::Grayscale;
  float level = 1;  // clamped to 0..1

  Color toned(Color c) const;
  void modifyMesh(std::span<UiVertex> vertices, const Rect& rect) const override;
  bool modifyMaterial(Material& material) const override;
  static void reflect(TypeBuilder<UiTone>& t);
};

}  // namespace engine
