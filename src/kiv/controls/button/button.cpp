#include "kiv/controls/button/button.h"

#include "kiv/controls/button/button_flags.h"
#include "kiv/controls/button/button_window.h"
#include "kiv/controls/button/install.h"
#include "kiv/forms/captions.h"
#include "kiv/forms/control_effects.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/mouse_moves.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

using namespace button_flags;

// Lets the program prepare what the tip shows.
constexpr KeyCode kEventBeforeTip = 0x60A;

void Update_Checks_Of(Ventana& form) {
  if (!form.IsCreated() || form.IsEnding()) return;
  form.ForEachControl([](CVentanaControl& control) {
    if (auto* button = dynamic_cast<CVentanaControlBoton*>(&control)) button->UpdateCheckState();
  });
}

}  // namespace

void Install_Buttons() {
  Form_Hooks().updateChecks = Update_Checks_Of;
  Register_Control<CVentanaControlBoton>(ControlKind::PushButton, ButtonVariant::Push);
  Register_Control<CVentanaControlBoton>(ControlKind::RadioButton, ButtonVariant::Radio);
  Register_Control<CVentanaControlBoton>(ControlKind::CheckBox, ButtonVariant::Check);
}

PushButtonRole CVentanaControlBoton::Role() const {
  return static_cast<PushButtonRole>(Item().modeFlags >> kRoleShift & kRoleMask);
}

BackgroundMode CVentanaControlBoton::GetBackgroundMode() const {
  return static_cast<BackgroundMode>(Attr().modeFlags >> kBackgroundModeShift &
                                     kBackgroundModeMask);
}

bool CVentanaControlBoton::IsCancelLike() const {
  return Role() == PushButtonRole::Cancel || Role() == PushButtonRole::Close ||
         (Item().optionFlags & kStartsGroup);
}

bool CVentanaControlBoton::IsImageButton() const { return Attr().lookFlags & kHasImage; }

bool CVentanaControlBoton::IsInactive() const {
  return !IsPush() && GetVentana().GetMode() == FormMode::Display;
}

bool CVentanaControlBoton::WantsInitList() const { return Item().stepFlags & kWantsInitList; }

void CVentanaControlBoton::Create() {
  button_ = MakeWindow<Our_CButton>(*this);
  ReadCaption();
  font_ = Get_Style_Font(Item().fontGroup, Eval_Composite_Text(Item().fontStyle, ""));
  if (!IsAlive()) return;
  button_->setFont(font_->font);
  if (Attr().modeFlags & kDefault) MakeDefault();
  Place(DefinedBounds());
  if (!(relativeFlags_ & (kColumnRelative | kRowRelative))) GetVentana().ExtendLayout(Bounds());
  if (Role() == PushButtonRole::Accept) GetVentana().GetDependentButtons().Add(*this);

  UpdateTip();
  UpdateVisibility();
  UpdateEnabled();
  UpdateCheckState();
  ApplyStyle();
  LoadImages();
  if (!IsAlive()) return;
  BindData(Attr().label);
  if (Item().listFlags & kLive) Add_Live_Control(*this);
  UpdateEffects(/*wasEnabled=*/false, EffectStart::First);
  button_->ShowCaption(caption_);
}

void CVentanaControlBoton::Destroy() {
  if (button_ != nullptr) {
    Call_If_Set(Effect_Hooks().removeWindow, Handle());
    GetVentana().GetDependentButtons().Remove(*this);
  }
  CVentanaControl::Destroy();
}

void CVentanaControlBoton::Redisplay(int) {
  if (button_ == nullptr || !IsShown() || !IsAlive()) return;
  Run_Phase_Procedures(GetDefinition(), Phase::Display, PhasePart::Before);
  const bool wasEnabled = enabled_;
  UpdateVisibility();
  UpdateEnabled();
  if (!hiddenByCondition_) {
    ReadCaption();
    UpdateCheckState();
    ApplyStyle();
    UpdateTip();
  }
  LoadImages();
  if (!IsAlive()) return;
  button_->ShowCaption(caption_);
  if (GetBackgroundMode() != BackgroundMode::None) GetParentWindow().Widget().update();
  if (!hidden_ && (Item().stepFlags & kFlashesOnRedisplay) && Runtime_Settings().flashChanges)
    button_->AnimateColour();
  UpdateEffects(wasEnabled, EffectStart::Again);
}

void CVentanaControlBoton::Unload() {
  if (button_ == nullptr) return;
  images_.Forget();
  LoadImages();
  // The effects still running read their images again, from wherever they are now.
  const auto& active = Effect_Hooks().activeForWindow;
  if (enabled_ && active && active(Handle())) AttachTip(true);
}

void CVentanaControlBoton::ApplyStyle() {
  if (button_ == nullptr) return;
  const ColourPair usual = button_->UpdateColours();
  colours_.defaultText = usual.text;
  colours_.defaultBack = usual.back;
}

void CVentanaControlBoton::ReadCaption() {
  displayText_ = Get_Text(GetDefinition()).text;
  caption_ = Item().listFlags & kPlainAmpersands ? Escape_Ampersands(displayText_) : displayText_;
}

void CVentanaControlBoton::LoadImages() {
  if (!IsImageButton()) return;
  if (!hiddenByCondition_) images_.LoadImages(Eval_Expr_Text(Attr().image).value, Handle());
  if (CImageHolder* animation = images_.Animation()) {
    enabled_&& IsAlive() ? animation->StartAnimation() : animation->StopAnimation();
  }
  button_->update();
}

void CVentanaControlBoton::UpdateVisibility() {
  hiddenByCondition_ = Attr().conditionFlags & ObjectAttr::kHasHideCondition
                           ? Eval_Expr_Int(Attr().hideCondition) != 0
                           : (Item().displayFlags & kHiddenWithPrevious) && IsPrevSiblingHidden();
  hidden_ = hiddenByCondition_ || GetBackgroundMode() != BackgroundMode::None;
  if (hidden_ && IsAlive() && HasFocus()) GetVentana().FocusPrevious(GetDefinition());
  if (IsAlive()) button_->setVisible(!hidden_ && IsShown());
}

bool CVentanaControlBoton::IsEnabledByDefinition() const {
  if (Attr().conditionFlags & ObjectAttr::kHasEnableCondition)
    return Eval_Expr_Int(Attr().enableCondition) != 0;
  if (!(Item().optionFlags & kEnabledWithPrevious)) return true;
  const MessageTarget* previous = button_->PreviousSibling();
  return previous != nullptr && previous->Widget().isEnabled();
}

void CVentanaControlBoton::UpdateEnabled() {
  enabled_ = !hidden_ && enabledByForm_ && IsEnabledByDefinition();
  // A disabled widget gets no keys, so the form would go deaf.
  if (!enabled_ && IsAlive() && HasFocus()) GetVentana().MoveFocus(Direction::Forward);
  if (IsAlive()) button_->Enable(enabled_, !IsInactive() && !(Item().optionFlags & kNoTabStop));
}

void CVentanaControlBoton::SetEnabled(bool enabled) {
  enabledByForm_ = enabled;
  if (button_ == nullptr || !IsAlive()) return;
  const bool wasEnabled = enabled_;
  UpdateVisibility();
  UpdateEnabled();
  if (enabled_ == wasEnabled) return;
  ApplyStyle();
  LoadImages();
}

// The form's mode decides whether a radio button or check box takes input.
void CVentanaControlBoton::SetPickMode(FormMode) {
  if (button_ == nullptr || IsPush()) return;
  UpdateEnabled();
  button_->update();
}

void CVentanaControlBoton::MakeDefault() {
  if (std::exchange(default_, true)) return;
  GetVentana().SetDefaultButton(Handle());
  ApplyStyle();
}

void CVentanaControlBoton::UpdateCheckState() {
  if (IsPush() || button_ == nullptr) return;
  const bool checked =
      (Item().displayFlags & kHasCheckCondition) && Eval_Expr_Int(Item().checkCondition) != 0;
  if (!initiallyChecked_) checked_ = initiallyChecked_ = checked;
  if (std::exchange(checked_, checked) == checked || !IsAlive()) return;
  ApplyStyle();
  GetVentana().UpdateDependentButtons(*this);
}

bool CVentanaControlBoton::IsIncomplete(bool& changed) {
  if (enabled_ && IsModified()) changed = true;
  return false;
}

void CVentanaControlBoton::UpdateTip() {
  SplitText tip{.text = Strip_Mnemonic(caption_)};
  if (Item().inputFlags & kHasTip) {
    if (CVentanaControl::FireEvent(kEventBeforeTip) == kWindowGone) return;
    tip = Eval_Composite_Text_Ex(Item().tip, SplitSide::Before).value;
  } else if (!IsImageButton()) {
    return;
  }
  if (!IsAlive() || std::exchange(tipText_, tip.text) == tip.text) return;
  if (!(Item().checkFlags & kMarkupTip)) {
    if (ToolTip* plain = GetVentana().EnsureToolTip(tip.integer, tip.thousandths))
      plain->AddTool(Handle(), tip.text);
  } else if (CustomToolTip* markup = GetVentana().GetCustomToolTip()) {
    markup->AddToolLiteral(Handle(), tip.text, tip.integer, tip.thousandths);
    markupTip_ = markup;
  }
}

void CVentanaControlBoton::ReloadTip() {
  if (!(Item().checkFlags & kMarkupTip)) return;
  UpdateTip();
  if (IsAlive()) GetVentana().TriggerToolTip(/*immediate=*/true);
}

void CVentanaControlBoton::UpdateEffects(bool wasEnabled, EffectStart start) {
  if (!(Item().listFlags & kHasEffects)) return;
  const std::optional<bool> holds = enabled_ ? Effect_Condition(Item().effects) : std::nullopt;
  if (IsAlive())
    Follow_Effect_Condition(Item().effects, Handle(), start, holds, wasEnabled, enabled_);
}

void CVentanaControlBoton::AttachTip(bool on) {
  if (!on) {
    Call_If_Set(Effect_Hooks().restartWindow, Handle());
  } else if (Item().listFlags & kHasEffects) {
    Call_If_Set(Effect_Hooks().schedule, Item().effects, Handle(), EffectStart::Again);
  }
}

int CVentanaControlBoton::FireEvent(KeyCode code) {
  const int answer = code == VK_RETURN || code == VK_SPACE ? FireSpaceOrEnter(code)
                                                           : CVentanaControl::FireEvent(code);
  return IsAlive() ? answer : kWindowGone;
}

int CVentanaControlBoton::FireSpaceOrEnter(KeyCode code) {
  const bool takesKeys = !(Item().optionFlags & kNoTabStop);
  if (code == VK_RETURN && !takesKeys) return kKeyTaken;
  if (Is_Handled(CVentanaControl::FireEvent(code)) || !takesKeys) return kKeyTaken;
  if (code == VK_RETURN && !IsPush()) {
    Post_Message(GetVentana().Handle(), VWM_PRESS_BUTTON);
  } else {
    button_->Click();
  }
  return kKeyTaken;
}

int CVentanaControlBoton::FilterKey(KeyCode code) {
  const auto mnemonic = static_cast<uint8_t>(Mnemonic_Of(caption_));
  if (!enabled_ || IsInactive() || mnemonic == 0 || code != mnemonic) return kKeyNotFound;
  if (!IsCancelLike()) Set_Focus(Handle());
  // A field that refuses to be left clears the last key.
  if (IsAlive() && (IsCancelLike() || GetLastKey() != 0)) button_->Click();
  return kKeyTaken;
}

void CVentanaControlBoton::OnClick() {
  {
    const ClickRunning click;
    if (Is_Handled(FireEvent(kEventClick))) return;
  }
  const WindowHandle form = GetVentana().Handle();
  switch (Role()) {
    case PushButtonRole::Plain: break;
    case PushButtonRole::Accept: Post_Message(form, WM_COMMAND, kCommandOk); break;
    case PushButtonRole::Cancel: Post_Message(form, WM_COMMAND, kCommandCancel); break;
    case PushButtonRole::Close: Post_Message(form, WM_CLOSE); break;
  }
}

bool CVentanaControlBoton::Covers(Point formPoint) const {
  const QPoint inParent = GetParentWindow().Widget().mapFrom(&GetVentana(), To_QPoint(formPoint));
  return button_ != nullptr && !hiddenByCondition_ && To_QRect(Bounds()).contains(inParent);
}

bool CVentanaControlBoton::MouseHitDown(const MouseInput& input) {
  return GetBackgroundMode() != BackgroundMode::None && Covers(input.position) &&
         Is_Handled(FireEvent(static_cast<KeyCode>(input.message)));
}

bool CVentanaControlBoton::MouseHitUp(Point point) {
  return !hidden_ && !enabled_ && Covers(point);
}

}  // namespace kiv
