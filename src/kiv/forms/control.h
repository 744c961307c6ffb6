// The base of everything that a form places from its definition.
//
// A control is a plain object that lives exactly as long as its form. In Create it makes its widget
// with MakeWindow, and that widget stays valid as long too. So after anything that can run a
// procedure all pointers are still safe; only ask IsAlive() before going on with the work.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "kiv/forms/coordinates.h"
#include "kiv/forms/display_binding.h"
#include "kiv/forms/event_dispatch.h"
#include "kiv/forms/form_types.h"
#include "kiv/look/colour_requests.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

class CustomToolTip;
class Ventana;
struct NamedFont;

// What the factory tells a new control.
struct ControlSite {
  ObjectPtr definition;
  EncodedCoord row = 0;
  EncodedCoord column = 0;
  bool startsGroup = false;
};

// The colours that a display effect asks for at its present step.
struct EffectColours {
  bool ended = false;
  bool restoresAtEnd = false;
  bool swap = false;   // the background takes the text colour
  bool given = false;  // the three colours below apply
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  Colour frame = kColourUndefined;
};

// A control's colours while effects play on it. kColourUndefined stands for its usual colour.
struct ControlColours {
  Colour defaultText = kColourUndefined;
  Colour defaultBack = kColourUndefined;
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  Colour frame = kColourUndefined;
  // While a blink has swapped them, the background that the text colour took over.
  Colour swappedBack = kColourUndefined;
  bool effectActive = false;
  bool swapped = false;
  // The effect gives the background its own colour.
  bool backGiven = false;
  bool frameSet = false;
  bool bothSet = false;
};

class CVentanaControl {
 public:
  static constexpr int kNotAnswered = -1;

  // Takes the next control id.
  explicit CVentanaControl(ControlSite site);
  virtual ~CVentanaControl();
  CVentanaControl(const CVentanaControl&) = delete;
  CVentanaControl& operator=(const CVentanaControl&) = delete;

  // --- Life. GetVentana() is valid from Create on.

  // Makes the window. Runs once: with the form, or when the control's tab page is first shown.
  virtual void Create() {}
  // Its tab page comes up again: Prepare, show and Redisplay.
  virtual void Realize();
  virtual void Hide();
  virtual int Prepare(bool /*keepText*/) { return 0; }
  // The form is going and its windows are dead already. Release what is registered elsewhere, then
  // call this. The form itself drops bindings and its live controls and tickers.
  virtual void Destroy();
  // For a control that rebuilds its window while the form stays.
  virtual void DestroyWindow();
  // The user library changed: load the images again.
  virtual void Unload() {}

  // --- Data

  // False when saving is refused, which ends the exchange.
  virtual bool DataExchange(Exchange) { return true; }
  virtual void Redisplay(int /*argument*/ = 0) {}
  virtual Redisplayed RedisplayIfItem(const ObjectDef& item);
  virtual void SetPickMode(FormMode) {}
  // True while it still needs input. Sets `changed` when the user has altered it.
  virtual bool IsIncomplete(bool& /*changed*/) { return false; }
  // A data-entry field that takes input now.
  virtual bool IsEditable() const { return false; }
  virtual bool HasFocus() const;

  // --- Events and input

  // Answers as Dispatch_Object_Event, or kWindowGone.
  virtual int FireEvent(KeyCode code);
  virtual int OnFocusIn();
  virtual int OnFocusOut();
  // An Alt key that no table took, without its Alt bit. kKeyTaken consumes it.
  virtual int FilterKey(KeyCode) { return kKeyNotFound; }
  // Mouse positions are in the form's client area. PreTranslateMouse sees presses anywhere in the
  // form; the other two see the buttons that no widget took. True from PreTranslateMouse or
  // MouseHitDown consumes the click; from MouseHitUp it keeps it from the form's key tables.
  virtual bool PreTranslateMouse(Point) { return false; }
  virtual bool MouseHitDown(const MouseInput&) { return false; }
  virtual bool MouseHitUp(Point) { return false; }
  // A WM_COMMAND with a notification. True takes it.
  virtual bool OnCommand(int /*id*/, int /*notification*/) { return false; }
  // Whether it has registered a tool with that tip.
  virtual bool HitToolTip(const CustomToolTip&) { return false; }

  // --- Geometry. Sizes are of the form's usable client area.

  virtual void Layout() {}
  // The form is about to take this size; the control may change it.
  virtual void OnWindowSized(SizeProposal&) {}
  virtual void FitToWorkArea(SizeLimits&) {}
  virtual bool WantsSizableWindow() const { return false; }
  // True asks for StretchToWindow, with the nearest control that it overlaps on its right.
  virtual bool WantsInitList() const { return false; }
  virtual void StretchToWindow(const CVentanaControl& /*neighbour*/) {}
  virtual bool IsHidden() const { return hidden_; }
  // An empty label: the control placed after it starts at its left edge.
  virtual bool TakesNoWidth() const { return false; }

  // --- Look

  virtual void ApplyStyle() {}
  // True once after each change of skin.
  virtual bool SkinChanged();
  // `skipIfEnded` leaves the colours alone when the effect has ended.
  virtual void SetColors(const EffectColours& effect, bool skipIfEnded = false);
  // Switches its display effects on or off.
  virtual void AttachTip(bool /*on*/) {}
  // Paints on the form or tab window behind the controls. It must not run program code.
  virtual void PaintBackground(QPainter&) {}
  virtual bool NeedsBackgroundPaint() const { return false; }
  virtual bool PaintFirst() const { return false; }

  // --- Rows, for the controls that have them

  // Moves to `row` unless it is negative. Answers the current row, or kNotAnswered.
  virtual int CurrentRow(int /*row*/) { return kNotAnswered; }
  virtual std::optional<std::string> QueryRow() { return std::nullopt; }
  // `given` is the starting text that the program passed.
  virtual std::optional<std::string> GetRowKey(std::string_view /*given*/) { return std::nullopt; }

  // --- What it is

  int Id() const { return id_; }
  ObjectDef& GetDefinition() const { return *site_.definition; }
  const ControlSite& Site() const { return site_; }
  Ventana& GetVentana() const { return *owner_; }
  KeyCode GetLastKey() const;

  // Null until MakeWindow.
  virtual MessageTarget* GetWnd() const { return window_; }
  WindowHandle Handle() const;
  bool IsCreated() const { return owner_ != nullptr; }
  // Created, and its form still open.
  bool IsAlive() const;
  // False on a tab page that is not the current one.
  bool IsShown() const { return shown_; }
  // In its parent window.
  Rect Bounds() const { return Rect::At(origin_, size_); }
  const ControlColours& Colours() const { return colours_; }

  // The tab window that it sits in, else the form.
  MessageTarget& GetParentWindow() const;
  bool IsInContainer() const { return container_ != nullptr; }
  // In the form's client area; 0 outside containers.
  int GetContainerTop() const;
  bool IsPrevSiblingHidden() const;
  // The parent window's.
  const ColourTable* GetColourTable() const;

  // --- For the form

  void CreateIn(Ventana& owner);
  void RealizeIn(Ventana& owner);
  void SetShown(bool shown) { shown_ = shown; }
  // `contentTop` is the height of the container's header.
  void SetContainer(MessageTarget* container, int contentTop);

 protected:
  // Constructs Window(parent widget, args...), a widget and MessageTarget, as the control's window.
  // It is hidden until the control shows it.
  template <typename Window, typename... Args>
  Window* MakeWindow(Args&&... args) {
    auto* window = new Window(&GetParentWindow().Widget(), std::forward<Args>(args)...);
    AdoptWindow(*window);
    return window;
  }
  void AdoptWindow(MessageTarget& window);

  // Sets origin_ from the site's row and column, and adds to relativeFlags_.
  Point ComputeOrigin(std::optional<Size> parent = {});
  // From the definition's width and height, after ComputeOrigin; none when it gives none. They add
  // to relativeFlags_ and set the margins.
  std::optional<int> ComputeWidth(std::optional<Size> parent = {});
  std::optional<int> ComputeHeight(std::optional<Size> parent = {});
  // Stores the rectangle and moves the window there.
  void Place(const Rect& bounds);

  // Lets statements reach the control's window by the label, unless that is 0.
  void BindData(int32_t label, int64_t context = 0);

  Point origin_;
  Size size_;
  RelativeFlags relativeFlags_ = 0;
  std::optional<int> rightMargin_;
  std::optional<int> bottomMargin_;
  bool hidden_ = false;  // by the definition's condition
  std::string caption_;
  const NamedFont* font_ = nullptr;
  ControlColours colours_;
  DisplayBindingPtr binding_;

 private:
  ControlSite site_;
  int id_;
  int32_t skinGeneration_;
  bool shown_ = true;
  bool inFocusEvent_ = false;
  Ventana* owner_ = nullptr;
  MessageTarget* container_ = nullptr;
  int contentTop_ = 0;
  MessageTarget* window_ = nullptr;
};

// A form's controls are numbered from 801 in the order in which they are built.
void Reset_Control_Ids();
int Last_Control_Id();

}  // namespace kiv
