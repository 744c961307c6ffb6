/*
 * Carries out what form controls have in common: tying a control to its form, adopting its window,
 * turning encoded coordinates into pixels, firing events and applying effect colours. The form
 * enters through CreateIn or RealizeIn, which set the owner that most other methods rely on. A
 * control's Create then makes its window and works out its place, the origin before width and
 * height because both are measured from it. Program procedures may close the form on the way, so
 * liveness is asked again after they have run.
 */
#include "kiv/forms/control.h"

#include "kiv/forms/ventana.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr int kIdBeforeFirstControl = 800;

int lastControlId = kIdBeforeFirstControl;

bool Is_Real_Colour(Colour colour) { return colour != kColourUndefined && colour != kColourNone; }

}  // namespace

void Reset_Control_Ids() { lastControlId = kIdBeforeFirstControl; }

int Last_Control_Id() { return lastControlId; }

CVentanaControl::CVentanaControl(ControlSite site)
    : site_(std::move(site)), id_(++lastControlId), skinGeneration_(Skin_Generation()) {}

CVentanaControl::~CVentanaControl() = default;

// The owner is set before Create runs, because making the window and converting coordinates both
// go through it. A second call does nothing.
void CVentanaControl::CreateIn(Ventana& owner) {
  if (owner_) return;
  owner_ = &owner;
  Create();
}

void CVentanaControl::RealizeIn(Ventana& owner) {
  if (owner_) {
    Realize();
  } else {
    CreateIn(owner);
  }
}

// Liveness and the hidden state are read after Prepare, which may change them. Redisplay runs for
// a hidden control too.
void CVentanaControl::Realize() {
  Prepare(true);
  if (MessageTarget* window = GetWnd(); window && IsAlive() && !IsHidden()) window->Widget().show();
  Redisplay();
}

void CVentanaControl::Hide() {
  if (MessageTarget* window = GetWnd()) window->Widget().hide();
}

void CVentanaControl::Destroy() {
  shown_ = false;
  Unbind_Display(std::exchange(binding_, nullptr));
}

void CVentanaControl::DestroyWindow() {
  // The pointer is cleared first, so GetWnd() already answers null while the window is being
  // destroyed.
  if (window_) Destroy_Window(*std::exchange(window_, nullptr));
}

Redisplayed CVentanaControl::RedisplayIfItem(const ObjectDef& item) {
  // Compared by address: an equal definition held elsewhere does not match.
  if (&item != site_.definition.get()) return Redisplayed::No;
  Redisplay();
  return Redisplayed::Yes;
}

bool CVentanaControl::HasFocus() const { return Is_Within(Focus_Window(), Handle()); }

int CVentanaControl::FireEvent(KeyCode code) {
  // Taken before the dispatch, because the procedure may destroy or rebuild the window. The old
  // handle then tells that it is gone. A control without a window is judged by its form alone.
  const WindowHandle window = Handle();
  const int answer = Dispatch_Object_Event(window, GetDefinition(), code);
  if (Is_Finishing()) return kKeyTaken;
  if (!IsAlive() || (window != WindowHandle::None && !Is_Alive(window))) return kWindowGone;
  if (owner_->IsEventTracking()) owner_->SetLastEventControl(id_);
  return answer;
}

int CVentanaControl::OnFocusIn() {
  // While the procedure runs, a nested focus event answers kKeyNotFound instead of starting it
  // again.
  if (std::exchange(inFocusEvent_, true)) return kKeyNotFound;
  const int answer = Dispatch_Object_Event(Handle(), GetDefinition(), kEventFocusIn);
  inFocusEvent_ = false;
  return answer;
}

int CVentanaControl::OnFocusOut() {
  return Dispatch_Object_Event(Handle(), GetDefinition(), kEventFocusOut);
}

bool CVentanaControl::SkinChanged() {
  // The new generation is stored while the old one is compared: 3 against 4 answers true, the next
  // call compares 4 with 4 and answers false.
  return std::exchange(skinGeneration_, Skin_Generation()) != Skin_Generation();
}

void CVentanaControl::SetColors(const EffectColours& effect, bool skipIfEnded) {
  if (effect.ended && skipIfEnded) return;

  const bool restores = effect.ended && effect.restoresAtEnd;
  const bool given = effect.given && !restores;
  const bool swap = effect.swap && !restores;
  // Each step starts again from the default colours, so nothing of the step before lingers. The
  // frame's default is the text colour. An effect that ends and restores stops here, as its own
  // colours and swap are ignored.
  colours_.text = colours_.frame = colours_.defaultText;
  colours_.back = colours_.defaultBack;
  // The background accepts kColourNone, which text and frame refuse.
  if (given && effect.back != kColourUndefined) colours_.back = effect.back;
  if (given && Is_Real_Colour(effect.text)) colours_.text = effect.text;
  if (given && Is_Real_Colour(effect.frame)) colours_.frame = effect.frame;
  // Must be saved before the swap overwrites it. With red text on white, the swap makes back red,
  // leaves text red and keeps white here.
  colours_.swappedBack = colours_.back;
  colours_.swapped = swap;
  colours_.backGiven = given && effect.back != kColourUndefined;
  if (swap) colours_.back = colours_.text;
  colours_.effectActive = given || swap;
  colours_.frameSet = given && !swap && Is_Real_Colour(effect.frame);
  colours_.bothSet =
      colours_.effectActive && Is_Real_Colour(effect.text) && Is_Real_Colour(effect.back);
  if (MessageTarget* window = GetWnd()) Paint_Now(window->Widget());
}

KeyCode CVentanaControl::GetLastKey() const { return owner_->GetLastKey(); }

WindowHandle CVentanaControl::Handle() const {
  const MessageTarget* window = GetWnd();
  return window ? window->Handle() : WindowHandle::None;
}

bool CVentanaControl::IsAlive() const { return owner_ && owner_->IsAlive(); }

MessageTarget& CVentanaControl::GetParentWindow() const {
  return container_ ? *container_ : *owner_;
}

int CVentanaControl::GetContainerTop() const {
  return container_ ? container_->Widget().mapTo(owner_, QPoint()).y() : 0;
}

bool CVentanaControl::IsPrevSiblingHidden() const {
  const MessageTarget* window = GetWnd();
  const MessageTarget* previous = window ? window->PreviousSibling() : nullptr;
  return previous && previous->Widget().isHidden();
}

const ColourTable* CVentanaControl::GetColourTable() const {
  // The payload leaves as null and the answer is read from the same message, so null comes back if
  // nobody fills it in.
  Message request{.number = VWM_GET_COLOR_TABLE,
                  .payload = static_cast<const ColourTable*>(nullptr)};
  Send_Message(GetParentWindow().Handle(), request);
  return *request.Payload<const ColourTable*>();
}

void CVentanaControl::SetContainer(MessageTarget* container, int contentTop) {
  container_ = container;
  contentTop_ = contentTop;
}

void CVentanaControl::AdoptWindow(MessageTarget& window) {
  window_ = &window;
  window.SetGroupStart(site_.startsGroup);
  window.Widget().hide();
  // A procedure that ran earlier in Create may have closed the form.
  if (!IsAlive()) Kill_Window(window);
}

Point CVentanaControl::ComputeOrigin(std::optional<Size> parent) {
  const ObjectAttr* attr = &GetDefinition().attr;
  const ConvertedCoord x =
      owner_->XToPixels({.code = site_.column, .attr = attr, .parent = parent}, this);
  const ConvertedCoord y = owner_->YToPixels({.code = site_.row, .attr = attr, .parent = parent});
  relativeFlags_ |= x.flags | y.flags;
  origin_ = {x.pixels, y.pixels};
  // On the form, a row at 40 pixels with a toolbar margin of 30 and a menu of 20 ends at 90. In a
  // container with a header of 25 it ends at 65, without toolbar margins. A relative row gets
  // neither header nor menu height.
  if (!container_) {
    origin_.x += owner_->GetToolBarMargins().left;
    origin_.y += owner_->GetToolBarMargins().top;
  }
  if (!(y.flags & kRowRelative)) origin_.y += container_ ? contentTop_ : owner_->MenuHeight();
  return origin_;
}

std::optional<int> CVentanaControl::ComputeWidth(std::optional<Size> parent) {
  const ObjectAttr& attr = GetDefinition().attr;
  // Zero means that no width is given, unless it is a percentage, which is converted even then.
  if (attr.width == 0 && !(attr.placeFlags & kWidthInPercent)) return std::nullopt;
  const ConvertedCoord width = owner_->XToPixels(
      {CoordKind::Size, static_cast<EncodedCoord>(attr.width), origin_.x, &attr, parent});
  relativeFlags_ |= width.flags;
  if (width.margin) rightMargin_ = width.margin;
  return width.pixels;
}

std::optional<int> CVentanaControl::ComputeHeight(std::optional<Size> parent) {
  const ObjectAttr& attr = GetDefinition().attr;
  if (attr.height == 0 && !(attr.placeFlags & kHeightInPercent)) return std::nullopt;
  // The height is measured from the form's top, so a container at 100 and an origin of 20 give
  // 120.
  const int top = GetContainerTop() + origin_.y;
  const ConvertedCoord height = owner_->YToPixels(
      {CoordKind::Size, static_cast<EncodedCoord>(attr.height), top, &attr, parent});
  relativeFlags_ |= height.flags;
  if (height.margin) bottomMargin_ = height.margin;
  return height.pixels;
}

void CVentanaControl::Place(const Rect& bounds) {
  origin_ = bounds.TopLeft();
  // A negative extent is stored as 0, and the widget gets the corrected size.
  size_ = {std::max(bounds.Width(), 0), std::max(bounds.Height(), 0)};
  if (MessageTarget* window = GetWnd()) window->Widget().setGeometry(To_QRect(Bounds()));
}

// Call it after MakeWindow, since the handle is taken now. An earlier binding is dropped first.
// The new one gets the address of shown_, not its present value.
void CVentanaControl::BindData(int32_t label, int64_t context) {
  if (label == 0 || !IsAlive()) return;
  Unbind_Display(binding_);
  binding_ = Bind_Display({.label = label,
                           .window = Handle(),
                           .owner = owner_->Handle(),
                           .context = context,
                           .live = &shown_});
}

}  // namespace kiv
