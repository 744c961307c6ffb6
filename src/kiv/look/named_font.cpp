#include "kiv/look/named_font.h"

#include <QFontMetrics>
#include <optional>

#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/logical_font.h"

namespace kiv {
namespace {

struct FontCache {
  std::optional<NamedFont> standardDefault;
};

FontCache& Cache() { return Immortal<FontCache>(); }

NamedFont Measured(const QFont& font) {
  const QFontMetrics metrics(font);
  return {font, metrics.horizontalAdvance('8'), metrics.horizontalAdvance('N')};
}

const NamedFont& Standard_Default() {
  auto& font = Cache().standardDefault;
  if (!font) font = Measured(Make_Font(Default_Logical_Font()));
  return *font;
}

}  // namespace

const NamedFont* Get_Style_Font(std::string_view group, std::string_view style,
                                UndefinedFont undefined) {
  const bool named = !group.empty() && !style.empty();
  if (named && undefined == UndefinedFont::GivesNone) return nullptr;
  return &Standard_Default();
}

void Free_Named_Fonts() { Cache() = {}; }

}  // namespace kiv
