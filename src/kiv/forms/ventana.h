// The form window: one for every open window of the program, filled from its definition.
//
// It is constructed with its controls, comes to the screen in Show, and dies with its window object
// (IsAlive turns false). Its memory, and that of its controls and their widgets, outlasts every
// caller. Most operations can run procedures, which may close it. GUI thread only.
//
// The work is spread over ventana_*.cpp, by the headings below.
#pragma once

#include <QIcon>
#include <QWidget>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kiv/forms/control.h"
#include "kiv/forms/dependent_buttons.h"
#include "kiv/forms/placement.h"
#include "kiv/toolkit/tab_order.h"
#include "qz/interpreter/hooks.h"

class QMenuBar;

namespace kiv {

class FormMenu;
class Our_CStatusBar;
class TabContainer;
class ToolTip;
class WindowObject;

struct AppBarPlace {
  int edge = 1;  // 1 top, 2 bottom, 3 and 4 floating
  int monitor = 1;
  int previousMonitor = 1;
};

// What a program may change in the border of a frameless form while it runs.
struct FramelessLook {
  Colour border = kColourNone;
  int cornerRadius = 0;
  bool shadow = false;
};

class Ventana : public QWidget, public MessageTarget {
 public:
  static constexpr int kClockTimer = 1502;
  static constexpr int kLongIdleSeconds = 86400;

  Ventana(WindowObject& windowObject, ObjectPtr definition);
  ~Ventana() override;

  WindowObject& GetWindowObject() const { return windowObject_; }
  ObjectDef& GetDefinition() const { return *definition_; }
  const ObjectPtr& SharedDefinition() const { return definition_; }
  // From the start of its creation until it dies.
  bool HasWindow() const { return hasWindow_; }
  // From when its controls exist until it dies.
  bool IsCreated() const { return created_; }
  bool IsBeingCreated() const { return beingCreated_; }
  bool IsMain() const { return isMain_; }
  bool IsAppBar() const;
  bool IsFrameless() const;
  bool IsTrayWindow() const;
  bool HasTickers() const { return hasTickers_; }

  void SetTitle(std::string title);
  const std::string& GetTitleText() const { return title_; }
  void SetMenuObject(std::unique_ptr<FormMenu> menu);
  FormMenu* GetMenuObject() const { return menu_.get(); }
  // Only the main window has one.
  Our_CStatusBar* StatusBar() const { return statusBar_; }

  // --- Controls (ventana.cpp)

  CVentanaControl& AddControl(std::unique_ptr<CVentanaControl> control);
  // Shown or not, in the order of their ids.
  const std::vector<std::unique_ptr<CVentanaControl>>& Controls() const { return controls_; }

  // These two visit the shown controls that are created, and stop when the form dies.
  template <typename Predicate>
  CVentanaControl* FindControl(Predicate matches) {
    for (size_t i = 0; i < controls_.size() && IsAlive(); ++i) {
      CVentanaControl& control = *controls_[i];
      if (control.IsShown() && control.IsCreated() && matches(control)) return &control;
    }
    return nullptr;
  }
  template <typename Action>
  void ForEachControl(Action action) {
    FindControl([&](CVentanaControl& control) {
      action(control);
      return false;
    });
  }
  // The last one before it that is shown and not hidden.
  const CVentanaControl* PreviousShownControl(const CVentanaControl& control) const;

  // For tab pages. A negative `last` has no bound.
  void AssignControlRange(int first, int last, bool shown, MessageTarget* container,
                          int contentTop);
  void ShowControlRange(int first, int last, bool show);
  void RedisplayControls(int first, int last);

  void UnloadControls();
  bool RouteCommand(int id, int notification);
  // 1, 2, 3 and so on.
  int NextSequence() { return ++sequence_; }

  // Each control with rows takes one base-60 digit of `rows`; a negative value moves none.
  int RowsAsNumber(int rows);
  // The answers of all controls, joined; none when no control answers.
  std::optional<std::string> QueryRows();
  std::optional<std::string> CollectRowKeys(std::string_view given);

  DependentButtons& GetDependentButtons() { return dependentButtons_; }
  void UpdateDependentButtons(const CVentanaControl& field);
  // Enter clicks it.
  void SetDefaultButton(WindowHandle button) { defaultButton_ = button; }
  WindowHandle DefaultButton() const { return defaultButton_; }

  // --- Coordinates and size (ventana_geometry.cpp)

  // With `control`, a column or width can be measured from the end of the previous control.
  ConvertedCoord XToPixels(const Coordinate& x, const CVentanaControl* control = nullptr) const;
  ConvertedCoord YToPixels(const Coordinate& y) const;
  int CodeToPixels(Axis axis, EncodedCoord code) const;
  Size CellSize() const { return cell_; }
  const NamedFont& GetFont() const { return *font_; }
  static constexpr int GetFrameMargin() { return 6; }
  static constexpr Size GetFrameExtent() { return {6, 0}; }

  // The client area above the status bar. The menu bar and the tool bars lie inside it.
  Size UsableSize() const;
  Rect GetUsableClientRect() const { return Rect::At({}, UsableSize()); }
  int GetStatusBarHeight() const;
  int MenuHeight() const { return menuHeight_; }
  ToolBarMargins& GetToolBarMargins() { return toolBarMargins_; }
  // The usable size that the definition asked for.
  int GetDesignWidth() const { return designSize_.width; }
  int GetDesignHeight() const { return designSize_.height; }
  // Everything around the usable area: the frame and the status bar.
  Size FrameExtents() const;
  // On the screen, with the frame.
  Rect WindowRect() const { return Screen_Rect_Of(*this); }

  // While controls are created: the form will be large enough for this rectangle.
  void ExtendLayout(const Rect& bounds, int extraHeight = 0);
  // Whatever the sizing rules say. Lays the controls out.
  void ResizeUsableArea(Size size);
  void PlaceWindow(const Rect& windowRect);
  // Asks the controls again how far the user may resize the form.
  void UpdateSizeLimits();

  void SetSizingMode(SizingMode mode) { sizingMode_ = mode; }
  SizingMode GetSizingMode() const { return sizingMode_; }
  // The proposal of the highest level decides whether the user can change the width.
  void ProposeWidthStretch(bool follows, int level);
  bool WidthFollowsWindow() const { return widthFollows_; }
  bool IsHeightResizable() const { return heightResizable_; }
  // The form becomes resizable exactly when a shown control wants that.
  void UpdateSizingStyle();
  // Takes the button, or the sizing frame, away from the window's frame.
  void SystemMenuLimit(MenuLimit limit);

  void AdjustHeightForTicker(bool doubled, int bandHeight, bool hide);
  int HiddenTickerHeight() const { return hiddenTickerHeight_; }
  // From a column to the nearest control or edge; 0 when a control covers it.
  int FreeSpace(int position, Side side);
  void StretchControls();

  // --- Placement (ventana_placement.cpp)

  void SetPlacement(PlacementKind kind, WindowHandle anchor, std::string compass);
  PlacementKind GetPlacementKind() const { return popupPlacement_.kind; }
  // Where that request puts a window of this rectangle.
  Rect ApplyPlacement(const Rect& window) const;
  void SavePlacement();
  void SaveGridAdjust(int columnCount, int widthDelta);
  GridAdjust GetGridAdjust() const { return gridAdjust_; }
  WindowState SaveState() const;
  // True when the height changed.
  bool RestoreState(const WindowState& state, bool hidden);

  // --- Opening and closing (ventana_creation.cpp, ventana_ending.cpp)

  void SetOpenMode(OpenMode mode);
  // They answer as those of WindowObject.
  bool Display();
  bool Accept(uint16_t argument);
  bool Modify();
  bool RunForResult();
  bool Show();

  void SetMode(FormMode mode);
  FormMode GetMode() const { return mode_; }
  uint16_t AcceptArgument() const { return acceptArgument_; }
  bool IsModal() const { return openMode_ == OpenMode::Modal; }
  bool IsModalLoopRunning() const { return modalLoopRunning_; }

  // Loading runs the display procedures around it. False when a control refused to save.
  bool ExchangeData(Exchange direction);
  void SetAcceptCallback(EntryCallback callback) { acceptCallback_ = std::move(callback); }
  bool HasAcceptCallback() const { return acceptCallback_ != nullptr; }
  // A record was entered; or, with `done`, the entry is over.
  void NotifyAccept(bool done);
  // False unless the form was opened for a result.
  bool SetEndAccepted();

  // The program's procedures can veto each of the three.
  void OnOK();
  void OnCancel();
  void OnClose();
  bool IsEnding() const { return ending_; }
  bool IsClosing() const { return closing_; }
  // While locked it ignores close and cancel. Returns the previous state.
  bool SetCloseLock(bool locked) { return std::exchange(closeLocked_, locked); }
  // For its window object.
  void DestroyWindow();

  // A tray window or a docked app bar, which hides instead of closing.
  bool IsResident() const { return resident_; }
  void SetResident(bool resident) { resident_ = resident; }
  void RemoveTrayIcon();
  AppBarPlace& AppBar() { return appBar_; }

  // For a form that only carries a menu: pops it up, runs the choice, destroys the window object.
  void PopupMenuAtAnchor(Point at, int32_t anchorLabel);
  bool IsPopupRunning() const { return popupRunning_; }

  // --- Activation and stacking (ventana_activation.cpp)

  void Activate();
  void ShowWindow(ShowCommand command);
  void SetZOrderValue(int value);
  int GetZOrderValue() const { return zOrder_; }
  // Asks for attention that many times, or with 0 until the user gives it.
  void StartFlashing(int count);
  bool IsFlashing() const { return flashing_; }
  // Also hides the tips, unless asked to spare those of a running procedure. True if it flashed.
  bool StopFlashing(bool spareTips = false);

  // --- Redisplay and messages (ventana_messages.cpp)

  void Redisplay(int argument = 0);
  void PostRedisplay();
  void RedisplayObject(const ObjectDef& item);
  void QueueRedisplayObject(const ObjectDef& item);
  void RefreshTitle();
  void LockUpdate();
  void UnlockUpdate();

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;

  // --- Keys, focus and tips (ventana_input.cpp)

  // Offers a code to the form's key tables, then to help and the controls' Alt keys. See
  // Is_Handled.
  int DispatchKey(KeyCode code, KeySource source = KeySource::Keyboard);
  // They run the item's focus phase around the move. True when a procedure ended the flow.
  bool FocusNext(const ObjectDef& item);
  bool FocusPrevious(const ObjectDef& item);
  void MoveFocus(Direction direction);

  // While event tracking is on, only 0 is stored.
  void SetLastKey(KeyCode code);
  KeyCode GetLastKey() const { return lastKey_; }
  // The id of the control to which the program is moving the focus, or 0.
  void SetFocusPending(int controlId) { focusPending_ = controlId; }
  int GetFocusPending() const { return focusPending_; }
  void SetEventTracking(bool tracking) { eventTracking_ = tracking; }
  bool IsEventTracking() const { return eventTracking_; }
  void SetLastEventControl(int controlId) { lastEventControl_ = controlId; }
  int GetLastEventControl() const { return lastEventControl_; }
  // The last key was Shift+Tab.
  void SetBackTab(bool backTab) { backTab_ = backTab; }
  bool IsBackTab() const { return backTab_; }
  // kLongIdleSeconds unless it is the active form.
  int SecondsSinceInput() const;

  // Made at their first use; null in a run-time without tool tips. Negative values keep the
  // default.
  ToolTip* EnsureToolTip(int autoPopSeconds = -1, int initialDelay = -1);
  CustomToolTip* GetCustomToolTip();
  void TriggerToolTip(bool immediate);

  bool PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) override;
  bool OnDialogKey(const KeyStroke& stroke, MessageTarget& focus) override;
  bool OnKey(const KeyStroke& stroke) override;
  bool PreTranslateMouse(const MouseInput& input) override;
  void OnActivate(bool active, WindowHandle other) override;

  // --- Colours and painting (ventana_painting.cpp)

  Colour TextColour() const { return colours_.text; }
  Colour BackColour() const { return colours_.back; }
  Colour ListTextColour() const { return colours_.listText; }
  Colour ListBackColour() const { return colours_.listBack; }
  const ColourTable& GetColourTable() const { return colours_.table; }
  const FramelessLook& GetFramelessLook() const { return framelessLook_; }
  void SetFramelessLook(const FramelessLook& look);

  // The backgrounds of the controls inside that tab window, or with null of those in none.
  void PaintContainerControls(QPainter& painter, const MessageTarget* container);
  void RefreshIcons();
  void ApplySkinChange();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct PopupPlacement {
    PlacementKind kind = PlacementKind::None;
    WindowHandle anchor = WindowHandle::None;
    std::string compass;
  };

  struct Colours {
    Colour text = kColourUndefined;
    Colour back = kColourUndefined;
    Colour listText = kColourUndefined;
    Colour listBack = kColourUndefined;
    ColourTable table;
  };

  static constexpr int kResizeSettledTimer = 1503;
  static constexpr KeyCode kNoKeyYet = 1;

  bool RunPhase(Phase phase, PhasePart part);
  void UpdateDependentButtonsOfForm();

  // Creation
  bool OpenFor(FormMode mode, Phase phase);
  bool ShowModal();
  void ShowModeless();
  void Create(const Ventana* owner);
  bool CreateContents();
  bool LoadContents();
  void ApplyWindowFlags(const Ventana* owner);
  void MeasureCell();
  void CreateMenuBar();
  Point TakeDefinedGeometry();
  void CreateControls();
  void TakeInitialGeometry(Point definedPosition, const std::optional<WindowPlaceInfo>& stored);
  // A form that the definition does not place stands in the middle of its owner, or of the screen.
  bool GivesNoPosition() const;
  Point CentredOnOwner(Size usable) const;
  void CreateStatusBar();
  bool ContinueRestore();
  void SetInitialFocus();
  void AddFramelessShadow();
  void ShowFirstTime();

  // Geometry and placement
  void LayoutContents();
  void SettleSize();
  SizeLimits CurrentSizeLimits();
  Size OfferSize(SizeProposal proposal);
  std::optional<WindowPlaceInfo> LoadPlacement() const;
  WindowPlacement CurrentPlacement() const;
  bool KeepsStoredWidth() const;
  bool KeepsStoredHeight(SizingMode mode) const;

  // Ending
  bool UpdateData(Exchange direction);
  bool IsVetoed(KeyCode event);
  void DestroyOwnedWindows();
  bool LeaveTabPages();
  void End();
  void StayOpen();
  void PressDefaultButton();
  void RunPopupCommand(uint16_t command, WindowHandle askedAnchor);

  // Stacking, messages and input
  void EvaluateStacking();
  void ApplyZOrder();
  void KeepGroupAbove();
  void Minimize();
  int64_t OnCommand(const Message& message);
  void OnSystemCommand(SystemCommand command);
  int64_t FocusControl(WindowHandle window);
  int64_t ModalState(bool ofActivePopup) const;
  void ShowWindowNow();
  void RedisplayQueuedObject();
  bool MoveFocusThrough(const ObjectDef& item, Phase phase, Direction direction);
  bool ActOnMnemonic(char letter);
  void OfferMouse(const MouseInput& input);
  void NoteInput();

  // Painting
  void ResolveColours();
  void ResolveListColours();
  // `again`: the skin changed, so even the same section may have other colours.
  void ApplySkinExpression(bool again = false);
  void PaintFrameless(QPainter& painter);
  QRect FramelessBody() const;
  void PaintShadow(QPainter& painter, const QRect& body);
  void ShapeFrameless();
  void UpdateShadow();

  WindowObject& windowObject_;
  ObjectPtr definition_;
  std::string title_;
  std::unique_ptr<FormMenu> menu_;
  QMenuBar* menuBar_ = nullptr;
  Our_CStatusBar* statusBar_ = nullptr;
  std::unique_ptr<ToolTip> toolTip_;
  std::unique_ptr<CustomToolTip> customToolTip_;
  const NamedFont* font_ = nullptr;

  std::vector<std::unique_ptr<CVentanaControl>> controls_;
  std::vector<TabContainer*> tabContainers_;
  DependentButtons dependentButtons_;
  std::deque<ObjectPtr> redisplayQueue_;
  WindowHandle defaultButton_ = WindowHandle::None;
  int sequence_ = 0;
  bool hasTickers_ = false;

  Size cell_;
  Size designSize_;
  Size layoutSize_;   // what the controls asked for while they were created
  Size initialSize_;  // from which the smallest size is taken
  Size maximumSize_;  // 0: no bound
  Size laidOutSize_;
  int menuHeight_ = 0;
  int hiddenTickerHeight_ = 0;
  ToolBarMargins toolBarMargins_;
  SizingMode sizingMode_ = SizingMode::Fixed;
  bool heightResizable_ = true;
  bool widthFollows_ = false;
  bool hasSizingFrame_ = true;
  int widthLevel_ = 0;
  GridAdjust gridAdjust_;
  PopupPlacement popupPlacement_;

  OpenMode openMode_ = OpenMode::Modeless;
  FormMode mode_ = FormMode::Display;
  EndResult endResult_ = EndResult::None;
  uint16_t acceptArgument_ = 0;
  EntryCallback acceptCallback_;
  bool hasWindow_ = false;
  bool beingCreated_ = false;
  bool created_ = false;
  bool isMain_ = false;
  bool ownedByMain_ = false;
  WindowHandle owner_ = WindowHandle::None;  // it stays above this one
  bool modalLoopRunning_ = false;
  bool popupRunning_ = false;
  bool exchanging_ = false;
  bool ending_ = false;
  bool closing_ = false;
  bool closeLocked_ = false;
  bool resident_ = false;
  AppBarPlace appBar_;
  int zOrder_ = kZOrderOrdinary;
  bool flashing_ = false;
  int updateLocks_ = 0;

  KeyCode lastKey_ = kNoKeyYet;
  int focusPending_ = 0;
  int lastEventControl_ = 0;
  int64_t lastInputSecond_ = 0;
  bool eventTracking_ = false;
  bool backTab_ = false;
  bool syntheticInput_ = false;

  Colours colours_;
  FramelessLook framelessLook_;
  std::string skinName_;
};

// The form that was activated last, or null.
Ventana* Active_Ventana();
// The form that is, or contains, the window; or null.
Ventana* Ventana_Of(WindowHandle window);

bool Last_Modal_Was_Accepted();

// While on, a new form takes its geometry from FormHooks::savedState and does not show itself.
void Set_Window_Restore_Mode(bool restoring);
bool Window_Restore_Mode();

// Has the main window post VWM_REFRESH_LABEL to the window later. False when one waits already,
// or there is no main window.
bool Queue_Label_Refresh(WindowHandle label, int64_t wParam, int64_t lParam);

// Forms without an icon of their own share the first one that was loaded.
void Clear_Shared_Icons();

}  // namespace kiv
