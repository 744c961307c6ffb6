/*
 * Builds a data-entry field, keeps its windows in place, and shows, hides and removes them. Create
 * measures the width, makes the edit and its window with an optional list and spin, applies the
 * picture, places the result, and then settles the value and the enabled state. The font and the
 * width must be known before the edit is made, and the edit must exist before a size can be
 * measured. Create, FitToList, Layout and ResizeTo hand their sizes to PlaceWindows, which records
 * editSize_ for later layouts. A block's column editor skips the placement and the steps tied to
 * the form.
 */
#include "kiv/controls/field/campo.h"

#include "kiv/controls/field/combo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_list.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/controls/field/spin.h"
#include "kiv/controls/list/list_box.h"
#include "kiv/forms/effect_hooks.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "platform/environment.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/settings.h"
#include "qz/values/edit_picture.h"

namespace kiv {
namespace {

using field::Has;

constexpr int kSeparatorsOfDate = 2;
// A field defined at least this high gets an edit that takes free text, unless it is a list or a
// multi-line field.
constexpr EncodedCoord kTwoLines = 2;

// The units of VWM_SET_WIDTH and VWM_SET_HEIGHT, from 1. The first is characters for a width and
// cells for a height.
constexpr int kWidthInCharacters = 1;
// Indexed by the unit less 1. ResizeTo adds the amount to the base, so the first unit passes the
// amount through unchanged.
constexpr std::array<EncodedCoord, 6> kUnitBases{0,
                                                 kPixelsFromOrigin,
                                                 kPixelsFromFarEdge,
                                                 kUnitsFromOrigin,
                                                 kUnitsFromFarEdge,
                                                 kCellsFromFarEdge};

// The type of the edit, which is a text wherever it shows descriptions.
ValueType Edit_Type(const ObjectItem& item, const ItemDesc& data) {
  const bool listTakesText = Has(item.checkFlags, field::kListField) &&
                             (Has(item.displayFlags, field::kEditShowsDisplay) ||
                              Has(item.optionFlags, field::kListTakesText));
  const bool spinShowsText =
      Has(item.modeFlags, field::kHasSpin) && Has(item.displayFlags, field::kListShowsDisplay);
  // Depends on the order of ValueType: None and every type after Time are edited as text.
  const bool hasOwnEdit = data.type <= ValueType::Time && data.type != ValueType::None;
  return listTakesText || spinShowsText || !hasOwnEdit ? ValueType::Text : data.type;
}

// Also depends on the order of ValueType, where the numeric types come first and NumericText
// closes them.
bool Is_Number(ValueType type) { return type <= ValueType::NumericText; }

// An edit without a sign would show, and then store, a negative value as a positive one.
bool Can_Be_Negative(const ItemDesc& data) {
  using enum ValueType;
  // The unsigned integers and NumericText get a sign only if the item itself accepts negatives;
  // every other type gets one regardless.
  const bool isUnsigned = data.type == Byte || data.type == UInt16 || data.type == UInt32;
  return data.AcceptsNegative() || (data.type != NumericText && !isUnsigned);
}

std::string Edit_Picture(const FieldPicture& picture, ValueType type) {
  const std::string_view text = picture.text;
  // An array holds its pictures in slots of equal length, so the first one ends at elementLength
  // and may carry padding.
  const std::string_view first =
      picture.isArray ? Trim_Right(text.substr(0, picture.elementLength)) : text;
  return Translate_Picture_For_Edit(first, Is_Number(type) ? PictureUse::Number : PictureUse::Text);
}

// The elements after the first, which is the picture.
std::vector<std::string> Patterns_Of(const FieldPicture& picture) {
  std::vector<std::string> patterns;
  // A stride of at least 1 lets the loop end even if the element length is 0. With elements of 5
  // in a text of 15, the patterns start at 5 and 10.
  const size_t stride = std::max<size_t>(picture.elementLength, 1);
  for (size_t at = stride; at < picture.text.size(); at += stride) {
    patterns.emplace_back(Until_Nul(std::string_view(picture.text).substr(at, stride)));
  }
  return patterns;
}

int Positions_Of(std::string_view picture) {
  // Whatever follows a '<' takes no position in the edit, and neither do the null symbols left
  // after unquoting.
  const std::vector<PictureCharacter> characters = Unquote_Picture(Copy_Until_Char(picture, '<'));
  return static_cast<int>(std::ranges::count_if(characters, [](const auto& character) {
    const auto [symbol, quoted] = character;
    return symbol != '\0';
  }));
}

LetterCase Case_Of(const ObjectItem& item) {
  const uint16_t bits = item.modeFlags & field::kCaseMask;
  if (bits == field::kUpperCase) return LetterCase::Upper;
  return bits == field::kLowerCase ? LetterCase::Lower : LetterCase::AsTyped;
}

int Hidden_Zeros(const ObjectItem& item) {
  if (!Has(item.listFlags, field::kTrimsZeros) || item.zerosToTrim == field::kTrimsNoZeros)
    return 0;
  // The two codes cross over here: an item set to trim no zeros has already answered 0, and one
  // set to trim all answers with the number of kTrimsNoZeros as its count. Other values are the
  // count itself.
  return item.zerosToTrim == field::kTrimsAllZeros ? field::kTrimsNoZeros : item.zerosToTrim;
}

Qt::Alignment Alignment_Of(const ObjectItem& item, const ItemDesc& data, ValueType editType) {
  const int mode = item.modeFlags & field::kAlignmentMask;
  const bool byData = mode == 0;
  const bool isList = Has(item.checkFlags, field::kListField);
  // A number outside a list ignores the alignment that the item asks for. In a list the item's
  // mode comes first, then the data's own flags if the mode is 0, and a number goes to the right
  // only when neither has decided.
  if (Is_Number(editType) && !isList) return Qt::AlignRight;
  if (mode == field::kAlignRight || (byData && data.HasDisplayFlag(kDisplayRight))) {
    return Qt::AlignRight;
  }
  if (mode == field::kAlignCentre || (byData && data.HasDisplayFlag(kDisplayCentred))) {
    return Qt::AlignHCenter;
  }
  return Is_Number(editType) ? Qt::AlignRight : Qt::AlignLeft;
}

}  // namespace

CVentanaControlCampo::CVentanaControlCampo(ControlSite site, FieldRole role)
    : CVentanaControl(std::move(site)), role_(role) {}

// A form that closes takes its field's focus without a word.
CVentanaControlCampo::~CVentanaControlCampo() { GiveBackCaretBlinkTime(); }

// --- Creation

void CVentanaControlCampo::Create() {
  const ObjectDef& definition = GetDefinition();
  EvaluateEnabled();
  // A field without a data item still works, as a text of length 1, so the later steps need no
  // test for a missing one.
  dataItem_ = Field_Data_Item(definition).value_or(Make_Item_Desc(ValueType::Text, 1));
  MeasureWidth();
  font_ = Get_Style_Font(Item().fontGroup, Eval_Composite_Text(Item().fontStyle, {}));

  const bool inForm = role_ == FieldRole::Form;
  if (inForm) ComputeOrigin();
  const int twoLines = GetVentana().CodeToPixels(Axis::Y, kTwoLines);
  // A column editor has no height in the form, so it never counts as tall.
  CreateWindows(inForm && ComputeHeight().value_or(0) >= twoLines);
  const bool hasPoint = Prepare(false) != 0;
  if (inForm) {
    PlaceWindows(DefinedSize(NaturalSize(hasPoint)));
    // The size of these follows their entries.
    const bool showsDisplay = Has(Item().displayFlags, field::kEditShowsDisplay);
    if (combo_ && (showsDisplay || !combo_->DropsDown())) combo_->FillList();
    // A field whose column or row is relative is left out of the form's extent, as its own origin
    // is computed again at each layout.
    if (!(relativeFlags_ & (kColumnRelative | kRowRelative))) GetVentana().ExtendLayout(Bounds());
    if (spin_) GetVentana().ExtendLayout(From_QRect(spin_->geometry()));
    ReevaluateVisibility();
  }

  AssignInitialValue();
  ReadDefinition();
  ApplyEnabledState();
  RefreshLook();
  // The steps above can run program code, which may have closed the form; nothing past this point
  // may touch a field that is gone.
  if (!inForm || !IsAlive()) return;
  UpdateToolTip();
  BindData(definition.attr.label);
  if (Has(Item().listFlags, field::kLiveControl)) Add_Live_Control(*this);
  FollowWithEffects();
  // The form loads only the fields that it opens with; this one's tab page has come up later.
  if (GetVentana().IsCreated()) ExchangeValue(kiv::Exchange::Load);
}

void CVentanaControlCampo::MeasureWidth() {
  const std::optional<FieldPicture> picture = Get_Picture(dataItem_, Item());
  hasPicture_ = picture.has_value();
  if (picture) pictureWidth_ = Positions_Of(Edit_Picture(*picture, Edit_Type(Item(), dataItem_)));
  const bool hasSeparators = dataItem_.type == ValueType::Date || dataItem_.type == ValueType::Time;
  // The separators are added only where no picture counts them already: a date with a field width
  // of 6 becomes 8 wide, while a picture of 10 positions stays at 10.
  if (hasSeparators && pictureWidth_ == 0) extraWidth_ = kSeparatorsOfDate;
  width_ = AdjustColumnWidth(Field_Width(GetDefinition()));
}

int CVentanaControlCampo::AdjustColumnWidth(int width) const {
  return pictureWidth_ != 0 ? pictureWidth_ : width + extraWidth_;
}

EditOptions CVentanaControlCampo::OptionsOfEdit(bool isTall) const {
  const ObjectItem& item = Item();
  const bool isList = Has(item.checkFlags, field::kListField);
  const ValueType type = Edit_Type(item, dataItem_);
  const bool keepsBlanks = dataItem_.HasDisplayFlag(kDisplayKeepBlanks) ||
                           (item.modeFlags & field::kAlignmentMask) == field::kDefaultAlignment;
  // A spin can veto the selection on focus, even when the item asks for it.
  const bool spinSelectsNothing =
      Has(item.modeFlags, field::kHasSpin) && Has(item.stepFlags, field::kSpinSelectsNothing);
  const bool hasOffset = Has(item.inputFlags, field::kHasCaretOffset);
  const bool isOem =
      Has(item.displayFlags, field::kOemText) || dataItem_.HasDisplayFlag(kDisplayOemText);
  // A list field is masked whatever its height. Otherwise the multi-line flag outranks the height,
  // and only a tall field without that flag takes free text.
  return {
      .type = type,
      .width = width_,
      .decimals = dataItem_.decimals,
      .isSigned = Can_Be_Negative(dataItem_),
      .entry = isList                                      ? TextEntry::Masked
               : Has(item.displayFlags, field::kMultiLine) ? TextEntry::MultiLine
               : isTall                                    ? TextEntry::Free
                                                           : TextEntry::Masked,
      .letterCase = Case_Of(item),
      .password = Has(item.inputFlags, field::kHidesTyping),
      .compaction = !keepsBlanks,
      .autoAdvance = Has(item.inputFlags, field::kAutoAdvance),
      .caretOffset = hasOffset ? std::optional<int>(item.caretOffset) : std::nullopt,
      .selectAllOnFocus = Has(item.optionFlags, field::kSelectsAllOnFocus) && !spinSelectsNothing,
      .blankShowsEmpty = (item.modeFlags & field::kZeroModeMask) == field::kBlankWhenZero,
      .hiddenDecimalZeros = Hidden_Zeros(item),
      .squeezeBlanks = isList && hasPicture_ && Has(item.listFlags, field::kNumericList),
      .oemText = isOem && Is_Text_Type(type),
      .manualEditing = !Runtime_Settings().editFlag,
      .monthFirst = environment::Get("QZ_DATE_PIC") == "USA"};
}

void CVentanaControlCampo::CreateWindows(bool isTall) {
  const ObjectItem& item = Item();
  // The same options serve the edit and its window, so the alignment and the wrapping agree with
  // the type that the edit really uses, which may be text for a numeric item.
  const EditOptions options = OptionsOfEdit(isTall);
  edit_ = CPicEdit::Create(*this, options);
  const bool wraps = options.entry != TextEntry::Masked && !Has_Numeric_Picture(options);
  window_ = MakeWindow<FieldWindow>(
      *this, EditView::Format{font_->font, Alignment_Of(item, dataItem_, options.type), wraps});

  // A list takes precedence over the scroll bar: a field with both flags gets only the list.
  if (Has(item.checkFlags, field::kListField)) {
    combo_ = std::make_unique<Our_CCombo>(*this);
  } else if (Has(item.displayFlags, field::kHasScrollBar)) {
    window_->AddScrollBar();
  }
  if (!Has(item.modeFlags, field::kHasSpin)) return;
  const bool horizontal = Has(item.modeFlags, field::kSpinHorizontal);
  // The spin is a child of the parent window and not of the field's own, because it stands beside
  // the field. Moving, showing, enabling and killing the field must therefore handle it
  // separately.
  spin_ = new Our_CSpin(&GetParentWindow().Widget(), horizontal ? Qt::Horizontal : Qt::Vertical,
                        [this](int direction) {
                          // Taking the focus can run procedures that end the field, so it is
                          // tested again before the step.
                          Set_Focus(Handle());
                          if (IsAlive() && GetLastKey() != 0) StepValue(direction);
                        });
}

int CVentanaControlCampo::Prepare(bool keepText) {
  const auto picture = hasPicture_ ? Get_Picture(dataItem_, Item()) : std::nullopt;
  // The edit manages the sign itself only when there is no picture. This is set before the early
  // return, so that it also follows a picture that has come or gone.
  edit_->AllowSign(!picture);
  if (!picture) return 0;

  std::string text = Edit_Picture(*picture, edit_->Options().type);
  // A picture that translates to nothing leaves the edit with the one it has.
  if (text.empty()) text = edit_->GetPicture();
  if (picture->isArray) edit_->SetPatternTable(Patterns_Of(*picture));
  // The text is read before the new picture goes in and typed again after it, so it is fitted to
  // the new picture.
  const std::string kept = edit_->GetText();
  edit_->SetPicture(text);
  if (keepText) edit_->InsertText(kept);
  return text.find('.') != text.npos;
}

void CVentanaControlCampo::AssignInitialValue() {
  const bool declared = (Item().checkFlags & field::kInitialValueMask) == field::kHasInitialValue;
  // An item with no initial value setting may start at its step instead, if it is numeric, checks
  // the step and its data is still blank or zero. A text of "0.00" passes, as it holds nothing but
  // the listed characters; "0.10" does not, and its value stays.
  const bool startsAtStep =
      (Item().checkFlags & field::kInitialValueMask) == 0 && Is_Number(edit_->Options().type) &&
      Has(Item().stepFlags, field::kChecksStep) &&
      Get_Text(GetDefinition()).text.find_first_not_of("-+.0 ") == std::string::npos;
  if (declared ? !Item().initialValue : !startsAtStep || !Item().step) return;

  // The value is evaluated into a buffer as long as the data item and reaches the operand only if
  // that succeeded, so a failed evaluation leaves the data as it was.
  Value value{std::string(dataItem_.length, '\0'), dataItem_};
  RuntimeError error = Eval_Item_Initial_Value(
      Item(), dataItem_, value.bytes,
      declared ? InitialValueSource::InitialValue : InitialValueSource::Step);
  const CodeRef operand = GetDefinition().attr.value;
  CodeCursor target(operand);
  if (!Failed(error)) error = Assign_Operand(target, value.View());
  Raise_Runtime_Error(error);
}

void CVentanaControlCampo::ReadDefinition() {
  ObjectItem& item = GetDefinition().item;
  if (Has(item.stepFlags, field::kChecksStep)) edit_->SetStep(Eval_Expr_Text(item.step).value);
  // Without a condition the required flag stays as defined. With one, the result is written into
  // the definition's own flags, where later readers of the item find it.
  if (item.requiredCondition.Text().empty()) return;
  const bool required = Eval_Expr_Int(item.requiredCondition) != 0;
  item.inputFlags = (item.inputFlags & ~field::kRequired) | (required ? field::kRequired : 0);
}

void CVentanaControlCampo::EvaluateEnabled() {
  const ObjectAttr& attr = GetDefinition().attr;
  // A field without a condition is enabled, and no expression is run for it.
  enabled_ = !Has(attr.conditionFlags, ObjectAttr::kHasEnableCondition) ||
             Eval_Expr_Int(attr.enableCondition) != 0;
}

void CVentanaControlCampo::ApplyEnabledState() {
  const bool editable = IsEditable();
  // A display-only field that scrolls keeps its window enabled, so that its text can still be
  // scrolled; the edit's read-only state is what prevents typing there.
  const bool scrolls = Has(Item().displayFlags, field::kMultiLine | field::kHasScrollBar);
  edit_->SetReadOnly(!editable || edit_->GetListMode() == ListMode::Face);
  window_->SetTabStop(editable && !Has(Item().optionFlags, field::kNoTabStop));
  window_->setFocusPolicy(editable ? Qt::ClickFocus : Qt::NoFocus);
  window_->setEnabled(editable || scrolls);
  if (spin_) spin_->setEnabled(editable);
}

void CVentanaControlCampo::Realize() {
  Prepare(true);
  Redisplay();
}

void CVentanaControlCampo::Unload() {
  if (combo_) combo_->ReloadImages();
}

// The widgets stay until their parent goes, so that callers further up can still use them.
void CVentanaControlCampo::DestroyWindow() {
  // Does nothing if Create has not made the window yet. The open list closes and the effects hear
  // of the removal while the window still exists, and the tests below pass over widgets that have
  // already gone.
  if (window_ == nullptr) return;
  if (combo_) combo_->CloseDropDown();
  Call_If_Set(Effect_Hooks().removeWindow, Handle());
  if (spin_ && spin_->IsAlive()) Kill_Window(*spin_);
  if (window_->IsAlive()) Kill_Window(*window_);
}

void CVentanaControlCampo::Destroy() {
  DestroyWindow();
  CVentanaControl::Destroy();
}

// --- Geometry

Size CVentanaControlCampo::NaturalSize(bool hasPoint, std::optional<int> characters) const {
  const QFontMetrics metrics(font_->font);
  const int leading = std::max(metrics.leading(), 0);
  // A font without leading of its own gets two borders instead, so that the text does not touch
  // the frame.
  const int height =
      leading + 2 * kEdgeSize + metrics.height() + (leading < 1 ? 2 * kBorderSize : 0);

  const EditOptions& options = edit_->Options();
  const int character = Has_Numeric_Picture(options) ? font_->digitWidth : font_->letterWidth;
  // The scaled character width counts in tenths: at 73, a field of 12 characters takes 876 / 10 =
  // 87 pixels, plus three edges.
  int width = 3 * kEdgeSize + Scale_Char_Width(character, Item().fontScale) *
                                  characters.value_or(options.width) / 10;
  // A decimal point is narrower than the digit's width counted for it, so part of that room is
  // taken back. List fields keep the full width.
  if (!combo_ && hasPoint && Is_Number(options.type)) width -= metrics.averageCharWidth() / 2 + 1;
  if (!combo_) return {width, height};

  width += 2 * kBorderSize;
  if (!combo_->ShowsImages()) return {width + kScrollBarSize, height};
  const Size image = *combo_->List().ImageSize();
  // When only images are shown, the text's width is dropped and a few edges are left around the
  // image. The height grows for a tall image but never shrinks below that of the text.
  return {(combo_->ShowsImagesOnly() ? 4 * kEdgeSize : width) + image.width + kScrollBarSize,
          std::max(height, image.height + 2 * kEdgeSize)};
}

Size CVentanaControlCampo::DefinedSize(Size natural) {
  const ObjectAttr& attr = GetDefinition().attr;
  Size size = natural;
  if (const std::optional<int> width = ComputeWidth()) {
    const bool addsScrollBar = Has(Item().displayFlags, field::kHasScrollBar) &&
                               !Has(attr.conditionFlags, field::kScrollBarInsideWidth);
    // The defined width of a list leaves out its arrow, so that is added here; a scroll bar is
    // added too, unless the item counts it as part of the width.
    size.width = *width + (combo_ || addsScrollBar ? kScrollBarSize : 0);
    if (!(relativeFlags_ & kWidthToFarEdge)) size.width += Ventana::GetFrameExtent().width;
  }
  const std::optional<int> height = ComputeHeight();
  // A height of 1 means the natural one. Any other is honoured only upwards: with a natural height
  // of 21, a defined 15 gives 21 and a defined 40 gives 40.
  if (height && attr.height != 1) size.height = std::max(*height, natural.height);
  return size;
}

void CVentanaControlCampo::PlaceWindows(Size editSize) {
  // Recorded before the rows of an open list are added. Otherwise each later layout would start
  // from a size that includes them, and the field would keep growing.
  editSize_ = {std::max(editSize.width, 0), editSize.height};
  Size size = editSize_;
  if (combo_ && !combo_->DropsDown()) {
    Our_CListBox& list = combo_->List();
    // One row more than the entries, up to the list's limit: 3 entries with a limit of 8 give 4
    // rows, and 20 entries give 8.
    const int rows = std::min(list.RowCount() + 1, combo_->MostRows());
    list.setGeometry(0, size.height, size.width, list.ListHeightFor(rows));
    size.height += list.height();
  }
  Place(Rect::At(origin_, size));
  window_->ShowEdit();
  if (spin_ == nullptr) return;
  const int width = spin_->NaturalWidth();
  const bool onLeft = Has(Item().modeFlags, field::kSpinOnLeft);
  // The spin lies outside the field's width and is as high as the edit alone, even when list rows
  // stand below it.
  spin_->setGeometry(origin_.x + (onLeft ? -width : size.width), origin_.y, width,
                     editSize_.height);
}

void CVentanaControlCampo::FitToList() {
  // The widening must come before the placement below, since NaturalSize measures by the width in
  // the edit's options. A picture fixes the width, so such a field is not widened.
  if (!hasPicture_ && combo_->Values().Rules().editShowsDisplay) {
    edit_->Widen(combo_->Values().WidestDisplayText());
  }
  ApplyEnabledState();
  // Once the form is laid out, later entries must not push the field over its neighbours.
  if (role_ == FieldRole::Form && !mayStore_) PlaceWindows(DefinedSize(NaturalSize(false)));
}

void CVentanaControlCampo::Layout() {
  // A field with nothing relative keeps the place it has, and one without a window has nothing to
  // move.
  if (window_ == nullptr || relativeFlags_ == 0) return;
  if (relativeFlags_ & (kColumnRelative | kRowRelative)) ComputeOrigin();
  // The defined size is worked out as a whole, but only the dimensions that follow the form are
  // taken from it. The others keep what PlaceWindows last recorded, which may come from ResizeTo.
  // A list never follows in height.
  const Size defined = DefinedSize({editSize_.width, NaturalSize(false).height});
  const bool widthFollows = relativeFlags_ & (kWidthRelative | kWidthToFarEdge);
  const bool heightFollows = !combo_ && relativeFlags_ & (kHeightRelative | kHeightToFarEdge);
  PlaceWindows({widthFollows ? defined.width : editSize_.width,
                heightFollows ? defined.height : editSize_.height});
}

void CVentanaControlCampo::ResizeTo(Axis axis, int unit, int amount) {
  // The unit comes from outside and indexes the table; anything but 1 to 6 is ignored, without a
  // change of size.
  if (unit < 1 || unit > static_cast<int>(kUnitBases.size())) return;
  const auto code = static_cast<EncodedCoord>(kUnitBases[unit - 1] + amount);
  Size size = editSize_;
  if (axis == Axis::X && unit == kWidthInCharacters) {
    // Characters of the field's own font, as a field of that width measures them.
    size.width = NaturalSize(false, amount).width;
  } else if (axis == Axis::X) {
    size.width = GetVentana().XToPixels({CoordKind::Size, code, origin_.x}).pixels + kScrollBarSize;
  } else {
    size.height = GetVentana().YToPixels({CoordKind::Size, code, origin_.y}).pixels;
  }
  PlaceWindows(size);
}

// --- Visibility

void CVentanaControlCampo::Hide() { ShowWindows(false); }

void CVentanaControlCampo::ShowWindows(bool shown) {
  // Can be called before Create has made the window and after it is gone.
  if (window_ == nullptr || !window_->IsAlive()) return;
  window_->setVisible(shown);
  if (spin_) spin_->setVisible(shown);
}

void CVentanaControlCampo::ReevaluateVisibility() {
  if (role_ != FieldRole::Form) return;
  const ObjectAttr& attr = GetDefinition().attr;
  if (Has(attr.conditionFlags, ObjectAttr::kHasHideCondition)) {
    // The item's own condition outranks following the previous control. With neither, hidden_
    // stays as it was.
    hidden_ = Eval_Expr_Int(attr.hideCondition) != 0;
  } else if (Has(Item().displayFlags, field::kHiddenWithPrevious)) {
    // The previous control must have been evaluated first, so the controls have to be visited in
    // their order in the form.
    hidden_ = IsPrevSiblingHidden();
  }
  // A hidden field must not hold the focus or receive it later, so both the pending and the
  // present focus are given up before the windows disappear.
  if (hidden_) {
    Ventana& form = GetVentana();
    if (form.GetFocusPending() == Id()) form.SetFocusPending(0);
    if (HasFocus()) form.MoveFocus(Direction::Backward);
  }
  // A field that is not hidden itself still shows only when IsShown agrees.
  ShowWindows(!hidden_ && IsShown());
}

}  // namespace kiv
