/*
 * Handles what happens to a live button: mouse and keys, messages, effects and colours. A
 * completed left click goes from Press through mouseReleaseEvent and ReleaseLeft to Click, which
 * posts a message rather than running the handler, so the mouse event is over before the command
 * is handled. UpdateColours resolves the colours for resting, hot and pressed, and ShownColours
 * lays effect, highlight and animation over them at each paint. Handlers may destroy the window,
 * so code that goes on after one checks for that first.
 */
#include "kiv/controls/button/button_window.h"

#include <QMouseEvent>

#include "kiv/controls/button/button.h"
#include "kiv/controls/button/button_flags.h"
#include "kiv/forms/captions.h"
#include "kiv/forms/moved_coordinates.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/colour_animation.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

using namespace button_flags;

// Programs may send it by number.
constexpr uint32_t BM_CLICK = 245;
constexpr int64_t kStateEnabled = 2;
constexpr int64_t kStateDisabled = 3;

// The elements of the colour scheme for each state.
struct Elements {
  int resting;
  int disabled;
  // The defaults copy resting, which must therefore be declared first. Radio buttons and check
  // boxes give two values only and so look the same when hot or pressed.
  int hot = resting;
  int pressed = resting;
};

Elements Elements_Of(const CVentanaControlBoton& button) {
  if (button.Variant() == ButtonVariant::Radio)
    return {scheme::kRadioButton, scheme::kRadioButtonDisabled};
  if (button.Variant() == ButtonVariant::Check)
    return {scheme::kCheckBox, scheme::kCheckBoxDisabled};
  // Tested before IsDefault, so a cancel button that is also the default keeps the cancel colours.
  if (button.Role() == PushButtonRole::Cancel)
    return {scheme::kCancelButton, scheme::kCancelButtonDisabled, scheme::kCancelButtonHover,
            scheme::kCancelButtonClick};
  if (button.Role() == PushButtonRole::Accept || button.IsDefault())
    return {scheme::kAcceptButton, scheme::kAcceptButtonDisabled, scheme::kAcceptButtonHover,
            scheme::kAcceptButtonClick};
  return {scheme::kButton, scheme::kButtonDisabled, scheme::kButtonHover, scheme::kButtonClick};
}

Colour Solid(Colour back) {
  return back == kColourTransparent ? System_Colour(SystemColour::ButtonFace) : back;
}

}  // namespace

Our_CButton::Our_CButton(QWidget* parent, CVentanaControlBoton& owner)
    : QAbstractButton(parent), MessageTarget(this, owner.Id()), owner_(owner) {
  // Makes Qt repaint when the mouse enters or leaves; State and ShownColours read underMouse only
  // while painting.
  setAttribute(Qt::WA_Hover);
  if (owner.IsPush() && (owner.Item().stepFlags & kHandCursor)) setCursor(Qt::PointingHandCursor);
}

// Not setText, which would give Qt a shortcut of its own.
void Our_CButton::ShowCaption(const std::string& caption) {
  caption_ = To_QString(caption);
  setAccessibleName(To_QString(Strip_Mnemonic(caption)));
  // The exchange returns the old text, and the right side is read after it, so old is compared
  // with new. The highlight compares texts without mnemonics and is left alone when only the
  // mnemonic moved.
  if (std::exchange(captionText_, Strip_Mnemonic(caption)) != captionText_ && highlight_)
    highlight_->Update(captionText_);
  update();
}

void Our_CButton::Enable(bool enabled, bool tabStop) {
  setEnabled(enabled);
  SetTabStop(tabStop);
  // Whether a click takes the focus is for Press to say.
  setFocusPolicy(owner_.IsInactive() ? Qt::NoFocus : Qt::TabFocus);
}

void Our_CButton::Click() {
  // Also reached through BM_CLICK, which does not pass the checks of the mouse handlers.
  if (!isEnabled() || owner_.IsInactive()) return;
  if (owner_.IsCancelLike()) {
    // A cancel-like button sends the command to itself, and OnMessage runs OnClick; the others
    // tell the form, with their id and handle.
    Post_Message(Handle(), VWM_CONTROL_COMMAND);
  } else {
    Post_Message(owner_.GetVentana().Handle(), WM_COMMAND, ControlId(), Handle_Number(Handle()));
  }
}

ColourPair Our_CButton::UpdateColours() {
  using enum SystemColour;
  const Elements elements = Elements_Of(owner_);
  const SystemColour text = isEnabled() ? ButtonText : GrayText;
  ColorRequestList requests;
  Request_Pair(requests, hot_, isEnabled() ? elements.hot : elements.disabled, text, ButtonFace);
  Request_Pair(requests, pressed_, isEnabled() ? elements.pressed : elements.disabled, text,
               ButtonFace);
  // The resting pair comes last so that requests.back() is the request for its background, whose
  // status is wanted. A request added between these two steps would take that status instead.
  Request_Pair(requests, resting_, isEnabled() ? elements.resting : elements.disabled, text,
               ButtonFace);
  int32_t backStatus = 0;
  requests.back().status = &backStatus;
  Colour modified = kColourUndefined;
  int32_t modifiedStatus = 0;
  requests.push_back(
      {ButtonText, scheme::kFieldModified, ColourVariant::First, &modified, &modifiedStatus});
  Resolve_Style(owner_.Item().style, requests, owner_.GetColourTable());

  // Must come before the loop below, which replaces a transparent background by the face colour
  // and would make it look defined.
  backIsDefined_ =
      !(backStatus & ColorRequest::kUsedFallback) && resting_.back != kColourTransparent;
  // The colour for a modified value replaces the text in all three states, but only if the scheme
  // or style really gives one.
  if (owner_.IsModified() && !(modifiedStatus & ColorRequest::kUsedFallback))
    resting_.text = hot_.text = pressed_.text = modified;
  for (ColourPair* pair : {&resting_, &hot_, &pressed_}) pair->back = Solid(pair->back);
  if (owner_.Item().stepFlags & kHighlightsChanges) {
    if (!highlight_) highlight_.emplace();
    highlight_->Setup(owner_.Item().highlightStyle, Handle(), resting_);
  }
  update();
  return resting_;
}

void Our_CButton::AnimateColour() {
  Colour flash = kColourUndefined;
  Resolve_Style(owner_.Item().flashStyle,
                {{SystemColour::ButtonFace, scheme::kChangeFlash, ColourVariant::First, &flash}},
                owner_.GetColourTable());
  // The flash runs back to the resting background, so UpdateColours has to have resolved that
  // before.
  StartColorAnimation(Handle(), flash, resting_.back);
}

// Later layers override earlier ones: the colours of the state, then the highlight's background,
// then the running animation's, then a blink. An active effect that is not swapped ends the matter
// at once.
ColourPair Our_CButton::ShownColours() const {
  const ControlColours& effect = owner_.Colours();
  if (effect.effectActive && !effect.swapped) return {effect.text, Solid(effect.back)};
  ColourPair colours = isDown() ? pressed_ : underMouse() ? hot_ : resting_;
  if (highlight_ && highlight_->Shown()) colours.back = Solid(highlight_->Shown()->colours.back);
  if (animation_ != 0) colours.back = animationColour_;
  // A button blinks its caption: the text takes the colour of the face, the one of its state
  // unless the effect gives its own.
  if (effect.swapped) {
    if (effect.backGiven) colours.back = Solid(effect.swappedBack);
    colours.text = colours.back;
  }
  return colours;
}

std::optional<int64_t> Our_CButton::OnMessage(Message& message) {
  switch (message.number) {
    case BM_CLICK: Click(); return 0;
    case VWM_CONTROL_COMMAND:
      // The message was posted, so the button may have been disabled since; the check in Click is
      // not enough.
      if (isEnabled() && !owner_.IsInactive()) owner_.OnClick();
      break;
    case VWM_CLEAR_PRESS: setDown(false); break;
    case VWM_REFRESH_LABEL:
      owner_.Redisplay();
      // Redisplay may have destroyed the button. If it is hidden now, the parent is painted
      // instead, to clear the place it held.
      if (IsAlive()) Paint_Now(isVisible() ? *this : *parentWidget());
      break;
    case VWM_SWITCH_EFFECTS: owner_.AttachTip(message.wParam != 0); break;
    case VWM_RELOAD_TIP: owner_.ReloadTip(); break;
    case VWM_QUERY_STATE: return isEnabled() ? kStateEnabled : kStateDisabled;
    case VWM_SET_LEFT: owner_.Move(Encode_Coord(message.wParam, message.lParam), {}); break;
    case VWM_SET_TOP: owner_.Move({}, Encode_Coord(message.wParam, message.lParam)); break;
    case VWM_SET_POSITION:
      owner_.Move(Given_Pixels(message.wParam), Given_Pixels(message.lParam));
      break;
    case VWM_SET_SIZE:
      owner_.Resize(Given_Pixels(message.wParam), Given_Pixels(message.lParam));
      break;
    case VWM_EFECTO_APPLY:
    case VWM_EFECTO_STEP:
    case VWM_EFECTO_END_IMAGES: return OnEffect(message);
    case VWM_ANIM_STEP:
    case VWM_ANIM_END: return OnAnimation(message);
    default: return std::nullopt;
  }
  // Reached by the cases that break: the message was handled. An unknown number gives nullopt
  // instead.
  return 1;
}

int64_t Our_CButton::OnEffect(Message& message) {
  const auto* payload = message.Payload<RunningEffectPtr>();
  if (payload == nullptr) return 0;
  RunningEffect& effect = **payload;
  if (message.number == VWM_EFECTO_APPLY) {
    owner_.SetColors(effect.Colours(), message.lParam != 0);
    return 1;
  }
  const bool isStep = message.number == VWM_EFECTO_STEP;
  const CachedImage image = isStep ? effect.CurrentImage() : nullptr;
  // A step without a picture keeps the one before it. The end message passes null, which brings
  // back the button's own pictures.
  if (image || !isStep) owner_.Images().SetEffectImage(image);
  if (isStep && effect.HasColourMode()) owner_.SetColors(effect.Colours());
  // A step with neither colours nor picture leaves only the button's display to refresh.
  if (isStep && !effect.HasColourMode() && !image) owner_.Redisplay();
  if (IsAlive()) Paint_Now(*this);
  // Reported after painting, so the step is on the screen when the effect learns that it was
  // handled.
  if (isStep) effect.StepHandled();
  return 1;
}

int64_t Our_CButton::OnAnimation(Message& message) {
  const auto* payload = message.Payload<ColourAnimationPtr>();
  if (payload == nullptr) return 0;
  const CCustomAnimationController& animation = **payload;
  const bool ends = message.number == VWM_ANIM_END;
  // While one animation runs, steps of another are refused: with 7 running, a step of 8 returns 0.
  // Sequence 0 stands for no animation.
  if (!ends && animation_ != 0 && animation_ != animation.sequence) return 0;
  animation_ = ends ? 0 : animation.sequence;
  animationColour_ = animation.current;
  update();
  return 1;
}

void Our_CButton::OnTimer(int id) {
  if (id == ChangeHighlight::kTimer && highlight_) {
    // The timer is stopped at its first tick, so each highlight gets a single update from it.
    Kill_Timer(Handle(), id);
    highlight_->Update(captionText_);
  }
  if (CImageHolder* animation = owner_.Images().Animation();
      animation && id == CImageHolder::kAnimationTimer) {
    animation->NextFrame();
  }
  update();
}

bool Our_CButton::PreTranslateKey(KeyStroke& stroke, MessageTarget&) {
  // A modifier pressed alone fires no event; it counts only as part of another key's code.
  if (stroke.IsModifierKey() || stroke.key == VK_NONE) return false;
  return Is_Handled(owner_.FireEvent(Compose_Key_Code(stroke.key)));
}

// Space and Enter are the control's, and the arrows the form's.
void Our_CButton::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void Our_CButton::OnFocusGained(WindowHandle) {
  owner_.UpdateCheckState();
  update();
}

void Our_CButton::OnFocusLost(WindowHandle) { update(); }

void Our_CButton::mousePressEvent(QMouseEvent* event) {
  // Any button other than the left is passed on as the right one here; Press then turns away the
  // middle and extra buttons.
  Press(*event, event->button() == Qt::LeftButton ? WM_LBUTTONDOWN : WM_RBUTTONDOWN);
}

// On a radio button or check box a double click is one more press.
void Our_CButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!owner_.IsPush()) return mousePressEvent(event);
  Press(*event, event->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK);
}

void Our_CButton::Press(const QMouseEvent& event, uint32_t message) {
  const bool left = event.button() == Qt::LeftButton;
  if (owner_.IsInactive() || (!left && event.button() != Qt::RightButton)) return;
  // The event comes before the focus change. After kWindowGone nothing of the button may be used,
  // and a right press ends with its event.
  if (owner_.FireEvent(static_cast<KeyCode>(message)) == kWindowGone || !left) return;
  // Cancel-like buttons leave the focus where it is, so a field that refuses to be left cannot
  // hold them up.
  if (!owner_.IsCancelLike()) Set_Focus(Handle());
  // Moving the focus can run code that closes the form; the button then must not count as held.
  leftButtonHeld_ = IsAlive();
  setDown(leftButtonHeld_);
}

void Our_CButton::mouseMoveEvent(QMouseEvent* event) {
  // Dragging out of the button raises it and dragging back presses it again, since the held flag
  // is kept until release.
  setDown(leftButtonHeld_ && rect().contains(event->pos()));
}

void Our_CButton::mouseReleaseEvent(QMouseEvent* event) {
  if (owner_.IsInactive()) return;
  if (event->button() == Qt::RightButton) owner_.FireEvent(WM_RBUTTONUP);
  if (event->button() != Qt::LeftButton) return;
  // The flag is cleared wherever the release falls; a press that began elsewhere completes no
  // click here.
  const bool completesClick =
      std::exchange(leftButtonHeld_, false) && rect().contains(event->pos());
  // Raised before any handler runs, so the button does not stay pressed while one works.
  setDown(false);
  if (completesClick) {
    ReleaseLeft();
  } else {
    owner_.FireEvent(WM_LBUTTONUP);
  }
}

void Our_CButton::ReleaseLeft() {
  const Ventana& form = owner_.GetVentana();
  if (owner_.IsPush()) {
    // With the mouse these two act at once, and no click handler runs.
    if (owner_.Role() == PushButtonRole::Cancel)
      return void(Post_Message(form.Handle(), WM_COMMAND, kCommandCancel));
    if (owner_.Role() == PushButtonRole::Close) return void(Post_Message(form.Handle(), WM_CLOSE));
    // The field that was being left refused, and has the focus back.
    if (!owner_.IsCancelLike() && !HasOwnFocus()) return;
  }
  // The release event comes first and may close the form; only if the window is still there does
  // the click follow. Radio buttons and check boxes come here without the focus check.
  if (owner_.FireEvent(WM_LBUTTONUP) != kWindowGone) Click();
}

}  // namespace kiv
