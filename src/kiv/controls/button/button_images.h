// The pictures of an image button. "ok" names up to six: okU, okD, okF, okX, okH for the states,
// and ok itself. "^name" is an animation; of names joined by '+' only the last is shown.
#pragma once

#include <array>
#include <optional>

#include "kiv/look/image_cache.h"

namespace kiv {

enum class ButtonState { Up, Down, Focused, Disabled, Hot };

class ButtonImages {
 public:
  // Costs one comparison when the names are those loaded.
  void LoadImages(std::string_view names, WindowHandle window);
  void Forget() { names_.reset(); }

  // While set, it stands for every state.
  void SetEffectImage(CachedImage image) { effect_ = std::move(image); }

  // Null when the state has no picture of its own.
  const CImageHolder* OwnImage(ButtonState state) const;
  // The state's own, else the plain one, else the one for Up; null when there is none.
  const CImageHolder* GetImage(ButtonState state) const;
  const CImageHolder* PlainImage() const;
  CImageHolder* Animation() { return animation_ ? &*animation_ : nullptr; }

 private:
  std::optional<std::string> names_;
  std::array<CachedImage, 5> states_;
  CachedImage plain_;
  CachedImage effect_;
  std::optional<CImageHolder> animation_;
};

}  // namespace kiv
