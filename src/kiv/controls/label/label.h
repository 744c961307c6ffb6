// The label: a literal text, or the value of a data item that is only shown.
#pragma once

#include <optional>

#include "kiv/controls/label/label_text.h"
#include "kiv/forms/control.h"
#include "kiv/forms/effect_hooks.h"

namespace kiv {

class Our_CStatic;

class CVentanaControlTexto : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  void Create() override;
  void Destroy() override;
  void Redisplay(int argument = 0) override;
  void ApplyStyle() override;
  void Layout() override;
  void AttachTip(bool on) override;
  bool PreTranslateMouse(Point point) override;
  bool HitToolTip(const CustomToolTip& tip) override { return &tip == markupTip_; }
  bool TakesNoWidth() const override;

  bool IsClickable() const;

  // For statements; what is not given stays. A size lasts until the next redisplay.
  void Move(std::optional<EncodedCoord> column, std::optional<EncodedCoord> row);
  void Resize(std::optional<EncodedCoord> width, std::optional<EncodedCoord> height);

 private:
  const ObjectItem& Item() const { return GetDefinition().item; }
  bool IsFramed() const;

  void EvaluateVisibility();
  void EvaluateContents();
  void ResolveFont();
  void UpdateTip();
  void UpdateEffects(bool wasEnabled, EffectStart start);

  std::optional<int> CharCount() const;
  int NaturalWidth() const;
  Size Measure();
  int TopOffset() const;
  void PlaceText();
  void PlaceWindow();

  Our_CStatic* label_ = nullptr;
  LabelText text_;
  bool enabled_ = false;
  std::optional<EncodedCoord> movedColumn_;
  std::optional<EncodedCoord> movedRow_;
  std::string tipText_;
  const CustomToolTip* markupTip_ = nullptr;
};

}  // namespace kiv
