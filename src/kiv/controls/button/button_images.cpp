/*
 * Turns the names of a button's definition into loaded pictures and picks the one to show for a
 * state. LoadImages fills either the animation or the picture slots, and the getters choose among
 * the slots at each paint. An effect's picture, while loaded, hides the rest without unloading
 * them.
 */
#include "kiv/controls/button/button_images.h"

namespace kiv {
namespace {

// In the order of ButtonState.
constexpr std::string_view kSuffixes = "UDFXH";

const CImageHolder* If_Loaded(const CachedImage& image) {
  return image && image->HasImage() ? image.get() : nullptr;
}

CachedImage Load_Button_Image(const std::string& name) { return Image_Cache_File(name, name); }

}  // namespace

void ButtonImages::LoadImages(std::string_view names, WindowHandle window) {
  if (names_ == names) return;
  names_ = names;
  animation_.reset();
  states_ = {};
  plain_ = nullptr;
  if (names.empty()) return;
  if (names.starts_with('^')) {
    animation_.emplace(window).LoadAnimation(names);
    return;
  }
  const size_t lastJoin = names.rfind('+');
  // Without a '+', lastJoin is npos and npos + 1 wraps to 0, so the whole name is taken.
  plain_ = Load_Button_Image(std::string(names.substr(lastJoin + 1)));
  if (lastJoin != names.npos) return;
  for (size_t state = 0; state < states_.size(); ++state)
    states_[state] = Load_Button_Image(*names_ + kSuffixes[state]);
}

const CImageHolder* ButtonImages::OwnImage(ButtonState state) const {
  // Giving null under an effect makes GetImage fall through to PlainImage, which then gives the
  // effect's picture.
  return If_Loaded(effect_) ? nullptr : If_Loaded(states_[static_cast<size_t>(state)]);
}

const CImageHolder* ButtonImages::PlainImage() const {
  return If_Loaded(If_Loaded(effect_) ? effect_ : plain_);
}

const CImageHolder* ButtonImages::GetImage(ButtonState state) const {
  for (const CImageHolder* image : {OwnImage(state), PlainImage(), OwnImage(ButtonState::Up)}) {
    if (image != nullptr) return image;
  }
  return nullptr;
}

}  // namespace kiv
