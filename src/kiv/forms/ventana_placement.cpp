// Where the form first appears, and how its place is remembered.
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_object.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"
#include "qz/interpreter/registry_settings.h"

namespace kiv {
namespace {

// Applied to reading and writing alike, so a form without a usable name neither finds nor leaves a
// record.
bool Is_Storage_Name(std::string_view name) { return !name.empty() && name != "?"; }

std::optional<WindowPlaceInfo> Read_Place_Info(std::string_view name) {
  if (!Is_Storage_Name(name)) return std::nullopt;
  return Decode_Place_Info(Registry_Read_Placement(name).value_or(""));
}

// Stored rectangles include a nominal frame, not the window's real one. Usable_Size_Of takes off
// the same amount, so a size survives saving and loading whatever the real frame measures. With a
// nominal frame of 8 by 30, a usable 300 by 200 would be stored as 308 by 230 and come back as 300
// by 200.
Rect Stored_Rect(Point position, Size usable) {
  const Size frame = kNominalFrame.Extent();
  return Rect::At(position, {usable.width + frame.width, usable.height + frame.height});
}

Size Usable_Size_Of(const Rect& stored) {
  const Size frame = kNominalFrame.Extent();
  return {stored.Width() - frame.width, stored.Height() - frame.height};
}

// Just the corner of the fitted rectangle is returned, so the caller's size stays as it was even
// if the fitting changed the extent.
Point Visible_Position(Point position, Size usable, bool keepsTop) {
  const Rect rect = Stored_Rect(position, usable);
  return Fit_To_Monitor(rect, Nearest_Monitor(rect), keepsTop).TopLeft();
}

bool Is_Minimized(ShowCommand show) {
  return show == ShowCommand::Minimized || show == ShowCommand::Minimize ||
         show == ShowCommand::MinimizedInactive;
}

}  // namespace

void Ventana::SetPlacement(PlacementKind kind, WindowHandle anchor, std::string compass) {
  popupPlacement_ = {kind, anchor, std::move(compass)};
}

// Finds a reference rectangle for the kind of placement and lays the window against it by the
// compass text. If the anchor gives no rectangle, the window comes back unchanged.
Rect Ventana::ApplyPlacement(const Rect& window) const {
  std::optional<Rect> reference;
  if (popupPlacement_.kind == PlacementKind::Desktop) {
    // The one-pixel rectangle at the origin selects the monitor that lies there or nearest to it.
    reference = Nearest_Monitor({0, 0, 1, 1}).bounds;
  } else if (popupPlacement_.kind == PlacementKind::Cursor) {
    reference = Rect::At(Cursor_Position(), {});
  } else {
    // A control of several parts knows best which of them is meant.
    const WindowHandle anchor = popupPlacement_.anchor;
    Message request{VWM_GET_WINDOW_RECT, Handle_Number(anchor), 0, Rect{}};
    // The payload goes out as an empty Rect and is read back only after a non-zero answer.
    if (Send_Message(anchor, request) != 0) reference = *request.Payload<Rect>();
  }
  return reference ? Place_By_Compass(*reference, window, popupPlacement_.compass) : window;
}

// Forms that share a placement key share a position, but each keeps its own size.
std::optional<WindowPlaceInfo> Ventana::LoadPlacement() const {
  const auto own = Read_Place_Info(definition_->name);
  auto shared = Read_Place_Info(definition_->attr.placementKey);
  if (!shared) return own;
  Rect& normal = shared->placement.normal;
  // With the key's record at (100, 50) sized 400 by 300 and an own record of 600 by 200, the
  // result lies at (100, 50) and measures 600 by 200. The rest of the record, such as its grid
  // values, comes from the key.
  if (own) normal = Rect::At(normal.TopLeft(), own->placement.normal.Extent());
  return shared;
}

// Settles the position in rising order of precedence: defined, stored, centred on the owner when
// nothing else gives one, fitted to the monitor, and last an explicit placement or a fixed
// position. The last two come after the fitting and so are not moved by it.
void Ventana::TakeInitialGeometry(Point definedPosition,
                                  const std::optional<WindowPlaceInfo>& stored) {
  // initialSize_ keeps the size of the layout, even when a stored size is taken over below.
  Size size = initialSize_ = layoutSize_;
  Point position = definedPosition;
  if (stored) {
    const Size storedSize = Usable_Size_Of(stored->placement.normal);
    position = stored->placement.normal.TopLeft();
    // Width and height are judged separately, so a form can take its stored height and still get
    // its width from the layout.
    if (KeepsStoredWidth()) size.width = storedSize.width;
    if (KeepsStoredHeight(sizingMode_)) size.height = storedSize.height;
  }
  if (!stored && popupPlacement_.kind == PlacementKind::None && !IsAppBar() && GivesNoPosition()) {
    position = CentredOnOwner(size);
  }
  if (!IsAppBar()) position = Visible_Position(position, size, HasTickers());

  if (popupPlacement_.kind != PlacementKind::None) {
    // ApplyPlacement aligns the outer window, so the form's actual frame counts here and not the
    // nominal one used for records.
    const Size frame = FrameExtents();
    const Size outer{size.width + frame.width, size.height + frame.height};
    position = ApplyPlacement(Rect::At(position, outer)).TopLeft();
  } else if (window_flags::Has_All(definition_->attr.placeFlags, window_flags::kFixedPosition)) {
    position = definedPosition;
  }
  move(To_QPoint(position));
  ResizeUsableArea(size);

  // A fixed form that was stored keeps the size just set. Other forms may still grow in height but
  // not shrink: for a height of 200, an offer of 240 gives 240 and one of 180 leaves 200.
  if (sizingMode_ == SizingMode::Fixed && stored) return;
  size.height = std::max(size.height, OfferSize({size}).height);
  ResizeUsableArea(size);
}

// Neither row nor column, or the screen's very corner, which no one means for a form that has an
// owner or a screen of its own to stand on.
bool Ventana::GivesNoPosition() const {
  const ObjectAttr& attr = definition_->attr;
  return (attr.row == 0 && attr.column == 0) || (attr.row == 1 && attr.column == 1);
}

Point Ventana::CentredOnOwner(Size usable) const {
  const Rect outer = Stored_Rect({}, usable);
  const Ventana* owner = Ventana_Of(owner_);
  const Rect around = owner && owner->isVisible() ? Screen_Rect_Of(*owner)
                                                  : Nearest_Monitor(Screen_Rect_Of(*this)).workArea;
  // For an area 1000 wide from 0 and a form 400 wide, the left edge is 300. A form larger than the
  // area gets an offset before its start, which the fitting in TakeInitialGeometry then deals
  // with.
  return {around.left + (around.Width() - outer.Width()) / 2,
          around.top + (around.Height() - outer.Height()) / 2};
}

WindowPlacement Ventana::CurrentPlacement() const {
  WindowPlacement placement{.show = ShowCommand::Normal,
                            .normal = Stored_Rect(From_QPoint(pos()), UsableSize())};
  // While maximised, pos() and the usable size describe the enlarged window, so the normal
  // rectangle is used instead. Qt gives it without the frame and with the status bar, so the frame
  // margins come off the position and the bar off the height.
  if (const QRect client = normalGeometry(); isMaximized() && client.isValid()) {
    const FrameMargins frame = Frame_Margins_Of(*this);
    placement.show = ShowCommand::Maximized;
    placement.normal = Stored_Rect({client.x() - frame.left, client.y() - frame.top},
                                   {client.width(), client.height() - GetStatusBarHeight()});
  }
  // Tested last, so a form that is both maximised and minimised is recorded as minimised but keeps
  // its normal rectangle from above.
  if (isMinimized()) placement.show = ShowCommand::Minimized;
  return placement;
}

void Ventana::SavePlacement() {
  if (IsAppBar()) return;
  // The same record goes under the form's name and its placement key. LoadPlacement later takes
  // the size from the first and the position from the second.
  const std::string record = Encode_Place_Info({CurrentPlacement(), gridAdjust_});
  for (const std::string& name : {definition_->name, definition_->attr.placementKey}) {
    if (Is_Storage_Name(name)) Registry_Write_Placement(name, record);
  }
}

void Ventana::SaveGridAdjust(int columnCount, int widthDelta) {
  // The column count replaces the old one, while the width adds up: changes of 10 and then -4
  // leave the stored width 6 larger.
  gridAdjust_ = {columnCount, gridAdjust_.width + widthDelta};
  SavePlacement();
}

WindowState Ventana::SaveState() const {
  const WindowPlacement placement = CurrentPlacement();
  return {.normal = placement.normal,
          .mode = mode_,
          .attachMenu = windowObject_.AttachesMenu() == AttachMenu::Yes,
          .modal = modalLoopRunning_,
          .endResult = endResult_,
          .acceptArgument = acceptArgument_,
          .created = created_,
          .sizingMode = sizingMode_,
          .placement = placement,
          .grid = gridAdjust_};
}

// Whether the form is created and whether it is modal are facts, which no record can change.
bool Ventana::RestoreState(const WindowState& state, bool hidden) {
  // A resident form is restored hidden whatever the caller asks for.
  hidden |= resident_;
  if (IsAppBar()) {
    if (!hidden) ShowWindow(ShowCommand::Normal);
    return false;
  }
  const Size before = UsableSize();
  const Size saved = Usable_Size_Of(state.normal);
  // The present size is the default. The height follows the sizing mode in the record, the width
  // the form's own settings.
  Size size = before;
  if (KeepsStoredHeight(state.sizingMode)) size.height = saved.height;
  if (widthFollows_ && heightResizable_) size.width = saved.width;

  // Values beyond the last known one are ignored, so a record with an unknown mode leaves the
  // current one in place.
  if (state.sizingMode <= SizingMode::Resizable) sizingMode_ = state.sizingMode;
  if (state.mode <= FormMode::Modify) mode_ = state.mode;
  endResult_ = state.endResult;
  acceptArgument_ = state.acceptArgument;

  move(To_QPoint(Visible_Position(state.normal.TopLeft(), size, HasTickers())));
  ResizeUsableArea(size);
  if (hidden) {
    ShowWindow(ShowCommand::Hide);
  } else {
    // The inactive variants show the form without activating it. A form saved as maximised comes
    // back at its normal size.
    ShowWindow(Is_Minimized(state.placement.show) ? ShowCommand::MinimizedInactive
                                                  : ShowCommand::NormalInactive);
  }
  // True tells the caller that the height is no longer what it was before the restore; the width
  // plays no part.
  return size.height != before.height;
}

}  // namespace kiv
