// A field's colours, tips and display effects.
#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/controls/field/spin.h"
#include "kiv/forms/effect_hooks.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/colour_animation.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/settings.h"

namespace kiv {

using field::Has;

// Later layers win: the style's colours, then a running flash, then an active effect. An effect
// also switches off the colours for focus and modification, while its undefined colours let the
// lower layer through.
ColourPair CVentanaControlCampo::GetColours(bool focused, bool modified) const {
  const bool effect = colours_.effectActive;
  ColourPair colours =
      Field_Colours(style_, {IsEditable(), incomplete_, focused && !effect, modified && !effect});
  if (flashColour_) colours.back = *flashColour_;
  if (effect && colours_.back != kColourUndefined) colours.back = colours_.back;
  if (effect && colours_.text != kColourUndefined) colours.text = colours_.text;
  return colours;
}

void CVentanaControlCampo::RefreshLook() {
  if (role_ != FieldRole::Form) return;
  // Without a style of its own the field resolves an empty reference.
  const CodeRef style = Has(Item().inputFlags, field::kOwnStyle) ? Item().style : CodeRef();
  style_ = FieldStyle::Resolve(style, GetColourTable(), IsEditable());
  if (spin_) spin_->SetFace(style_.buttonFace);
  window_->update();
}

void CVentanaControlCampo::RefreshIncomplete() {
  // The flag is not needed here; the call is made to renew incomplete_ and repaint.
  bool changed = false;
  IsIncomplete(changed);
}

void CVentanaControlCampo::ApplyStyle() {
  if (window_) RefreshLook();
}

void CVentanaControlCampo::SetColors(const EffectColours& effect, bool skipIfEnded) {
  // The defaults are worked out without focus or modification and set before the base class
  // applies the effect.
  const ColourPair plain = Field_Colours(style_, {IsEditable(), incomplete_});
  colours_.defaultText = plain.text;
  colours_.defaultBack = plain.back;
  CVentanaControl::SetColors(effect, skipIfEnded);
}

void CVentanaControlCampo::FlashChange(std::string_view text) {
  const bool flashes = Has(Item().stepFlags, field::kFlashesChanges) && role_ == FieldRole::Form;
  // caption_ still holds the previous text here, so showing the same value again does not flash.
  if (!flashes || !Runtime_Settings().flashChanges || text == caption_) return;
  Colour flash = kColourUndefined;
  // Resolve_Style writes its result through the pointer to flash.
  Resolve_Style(Item().flashStyle,
                {{SystemColour::Window, scheme::kChangeFlash, ColourVariant::First, &flash}});
  // The animation starts at the flash colour and ends at the one the field has with its present
  // focus. The sequence number is kept to identify this run.
  const ColourPair usual = Field_Colours(style_, {IsEditable(), incomplete_, HasFocus()});
  flashSequence_ = StartColorAnimation(Handle(), flash, usual.back)->sequence;
}

void CVentanaControlCampo::UpdateToolTip() {
  if (!Has(Item().inputFlags, field::kHasTip) || role_ != FieldRole::Form) return;
  const SplitText tip = Eval_Composite_Text_Ex(Item().tip, SplitSide::Before).value;
  // Evaluating the tip can end the field. The exchange notes the new text even as it compares, and
  // a tip that was never set equals no text, so the first one is registered even if empty.
  if (!IsAlive() || std::exchange(tipText_, tip.text) == tip.text) return;

  std::vector<WindowHandle> windows{Handle()};
  // The spin is a window of its own and needs the tip as well.
  if (spin_) windows.push_back(spin_->Handle());
  for (const WindowHandle window : windows) {
    if (Has(Item().checkFlags, field::kCustomTip)) {
      CustomToolTip* custom = GetVentana().GetCustomToolTip();
      if (custom) custom->AddToolLiteral(window, tip.text, tip.integer, tip.thousandths);
    } else if (ToolTip* plain = GetVentana().EnsureToolTip(tip.integer, tip.thousandths)) {
      plain->AddTool(window, tip.text);
    }
  }
}

bool CVentanaControlCampo::HitToolTip(const CustomToolTip&) {
  return tipText_ && Has(Item().checkFlags, field::kCustomTip);
}

void CVentanaControlCampo::FollowWithEffects() {
  if (!Has(Item().listFlags, field::kHasEffects) || role_ != FieldRole::Form) return;
  // An effect runs only while the field is both enabled and visible.
  const bool wanted = enabled_ && !hidden_;
  // Redisplay calls this repeatedly; only a change of state schedules or stops, so a running
  // effect is not restarted.
  if (std::exchange(effectsScheduled_, wanted) == wanted) return;
  if (wanted) {
    Call_If_Set(Effect_Hooks().schedule, Item().effects, Handle(), EffectStart::First);
  } else {
    Call_If_Set(Effect_Hooks().restartWindow, Handle());
  }
}

void CVentanaControlCampo::AttachTip(bool on) {
  // A field that belongs to a block leaves the matter to it.
  if (block_) return block_->AttachTip(on);
  if (!on) {
    Call_If_Set(Effect_Hooks().restartWindow, Handle());
  } else if (Has(Item().listFlags, field::kHasEffects)) {
    // Noted here so that FollowWithEffects does not schedule the same effects a second time.
    effectsScheduled_ = true;
    Call_If_Set(Effect_Hooks().schedule, Item().effects, Handle(), EffectStart::Again);
  }
}

}  // namespace kiv
