// How cells look. A cell, its row, its column and its sheet each keep their own settings; for each
// property the one that was set last shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kiv::xlauto {

enum class Property : uint8_t {
  Bold,
  Italic,
  Underline,
  FontName,  // the number of one of the sheet's texts
  FontSize,
  FontColor,  // 0x00BBGGRR
  InteriorColor,
  NumberFormat,  // the number of one of the sheet's texts
  HorizontalAlignment,
  VerticalAlignment,
  WrapText,
};
inline constexpr size_t kPropertyCount = static_cast<size_t>(Property::WrapText) + 1;

enum Alignment : int32_t {
  xlBottom = -4107,
  xlCenter = -4108,
  xlLeft = -4131,
  xlRight = -4152,
  xlTop = -4160,
};

struct Setting {
  Property property;
  int32_t value;
  uint32_t moment;  // grows with every change to the sheet
};

// At most one for each property.
using Settings = std::vector<Setting>;

inline void Put_Setting(Settings& settings, const Setting& setting) {
  std::erase_if(settings, [&](const Setting& old) { return old.property == setting.property; });
  settings.push_back(setting);
}

// What results from several layers of settings.
class Style {
 public:
  using Values = std::array<std::optional<int32_t>, kPropertyCount>;

  Style With(const Settings& layer) const {
    Style result = *this;
    for (const Setting& setting : layer) {
      const auto index = static_cast<size_t>(setting.property);
      if (setting.moment < result.moments_[index]) continue;
      result.moments_[index] = setting.moment;
      result.values_[index] = setting.value;
    }
    return result;
  }

  std::optional<int32_t> operator[](Property property) const {
    return values_[static_cast<size_t>(property)];
  }
  const Values& All() const { return values_; }

 private:
  Values values_{};
  std::array<uint32_t, kPropertyCount> moments_{};
};

}  // namespace kiv::xlauto
