/*
 * Copies the settings shared by the text components and decides which material a text draws with,
 * its own one going before the shared one.
 */
#include "engine/textrender/TextMeshSettings.h"

#include "engine/render/FontAsset.h"
#include "engine/textrender/TextMaterial.h"

namespace engine {

// Fields are listed by hand, so a new one must be added here. Without an own material the copy has
// none either and keeps following the shared one.
TextMeshSettings::TextMeshSettings(const TextMeshSettings& o)
    : text(o.text),
      font(o.font),
      fontSize(o.fontSize),
      characterSpacing(o.characterSpacing),
      lineSpacing(o.lineSpacing),
      alignment(o.alignment),
      bold(o.bold),
      italic(o.italic),
      underline(o.underline),
      language(o.language),
      wrap(o.wrap),
      enableVertexGradient(o.enableVertexGradient),
      topLeftColor(o.topLeftColor),
      topRightColor(o.topRightColor),
      bottomLeftColor(o.bottomLeftColor),
      bottomRightColor(o.bottomRightColor),
      fontSharedMaterial(o.fontSharedMaterial),
      ownMaterial_(o.ownMaterial_ ? o.ownMaterial_->copy() : nullptr) {}

TextMeshSettings::~TextMeshSettings() = default;

// Once this has been called, even just to read, changes to the shared material no longer reach
// this text.
TextMaterial& TextMeshSettings::fontMaterial() {
  if (!ownMaterial_)
    ownMaterial_ =
        fontSharedMaterial ? fontSharedMaterial->copy() : std::make_shared<TextMaterial>();
  return *ownMaterial_;
}

const TextMaterial* TextMeshSettings::activeTextMaterial() const {
  return ownMaterial_ ? ownMaterial_.get() : fontSharedMaterial.get();
}

}  // namespace engine
