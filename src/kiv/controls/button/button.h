// Push buttons, radio buttons and check boxes. A button holds no value: whether it is checked is a
// condition of the program, and its click handler changes whatever that condition reads.
#pragma once

#include "kiv/controls/button/button_images.h"
#include "kiv/forms/control_kinds.h"
#include "kiv/forms/effect_hooks.h"

namespace kiv {

class Our_CButton;

enum class ButtonVariant { Push, Radio, Check };

// The numbers of these two are those of the definition.
enum class PushButtonRole { Plain, Accept, Cancel, Close };
// A background button has no window of its own to show: its picture is painted on the form.
enum class BackgroundMode { None, AtItsPlace, Tiled };

class CVentanaControlBoton : public DependentButton {
 public:
  CVentanaControlBoton(ControlSite site, ButtonVariant variant)
      : DependentButton(std::move(site)), variant_(variant) {}

  void Create() override;
  void Destroy() override;
  void Redisplay(int argument = 0) override;
  void Unload() override;
  void ApplyStyle() override;
  void Layout() override;
  void AttachTip(bool on) override;
  bool IsIncomplete(bool& changed) override;
  void SetPickMode(FormMode mode) override;
  void SetEnabled(bool enabled) override;
  void MakeDefault() override;
  bool WantsInitList() const override;
  void StretchToWindow(const CVentanaControl& neighbour) override;

  int FireEvent(KeyCode code) override;
  int FilterKey(KeyCode code) override;
  bool MouseHitDown(const MouseInput& input) override;
  bool MouseHitUp(Point point) override;
  bool HitToolTip(const CustomToolTip& tip) override { return &tip == markupTip_ && !hidden_; }

  void PaintBackground(QPainter& painter) override;
  bool NeedsBackgroundPaint() const override {
    return GetBackgroundMode() == BackgroundMode::Tiled;
  }
  bool PaintFirst() const override { return hiddenByCondition_; }

  // --- For its window

  const ObjectItem& Item() const { return GetDefinition().item; }
  const ObjectAttr& Attr() const { return GetDefinition().attr; }
  ButtonVariant Variant() const { return variant_; }
  bool IsPush() const { return variant_ == ButtonVariant::Push; }
  PushButtonRole Role() const;
  // Pressing it is not a way of leaving a field, so the field is not checked.
  bool IsCancelLike() const;
  bool IsDefault() const { return default_; }
  bool IsImageButton() const;
  // A radio button or check box of a form that only displays.
  bool IsInactive() const;
  bool IsChecked() const { return checked_.value_or(false); }
  bool IsModified() const { return checked_ != initiallyChecked_; }
  ButtonImages& Images() { return images_; }

  // Runs the click handler and then acts out the role.
  void OnClick();
  void UpdateCheckState();
  void ReloadTip();
  // For statements; what is not given stays.
  void Move(std::optional<EncodedCoord> column, std::optional<EncodedCoord> row);
  void Resize(std::optional<EncodedCoord> width, std::optional<EncodedCoord> height);

 private:
  BackgroundMode GetBackgroundMode() const;
  void ReadCaption();
  void LoadImages();
  void UpdateVisibility();
  void UpdateEnabled();
  bool IsEnabledByDefinition() const;
  void UpdateTip();
  void UpdateEffects(bool wasEnabled, EffectStart start);
  int FireSpaceOrEnter(KeyCode code);

  Size NaturalSize() const;
  Rect DefinedBounds();
  void MoveTo(const Rect& bounds);
  bool Covers(Point formPoint) const;

  ButtonVariant variant_;
  Our_CButton* button_ = nullptr;
  ButtonImages images_;
  std::string displayText_;
  std::optional<bool> checked_;
  std::optional<bool> initiallyChecked_;
  std::optional<EncodedCoord> movedColumn_;
  std::optional<EncodedCoord> movedRow_;
  std::optional<std::string> tipText_;
  const CustomToolTip* markupTip_ = nullptr;
  bool enabled_ = false;
  bool enabledByForm_ = true;
  bool hiddenByCondition_ = false;
  bool default_ = false;
};

}  // namespace kiv
