#include "qz/interpreter/fields/field_display.h"

#include <algorithm>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/run_context.h"
#include "qz/values/conversion.h"
#include "qz/values/edit_picture.h"
#include "qz/values/fitting.h"

namespace kiv {
namespace {

using field::Has;

constexpr size_t kShortTextLength = 15;
constexpr size_t kLongField = 128;  // from here on a field takes only the room of its text

bool Is_Printing_Report() { return Run_Context().reportDepth > 0; }

bool Uses_Picture(const ObjectDef& field, const DisplayOptions& options) {
  if (field.kind == ObjectKind::Literal) return true;
  return field.kind == ObjectKind::Field && (options.fieldPicture || Is_Printing_Report());
}

bool Has_Own_Width(const ObjectItem& item) {
  return Has(item.inputFlags, field::kOwnWidth) && !Has(item.checkFlags, field::kListField);
}

size_t Shown_Width(const ItemDesc& desc, const ObjectItem& item) {
  return Has_Own_Width(item) ? item.width : static_cast<size_t>(desc.DisplayWidth());
}

bool Has_Alignment_Mode(const ObjectItem& item) {
  const int mode = item.modeFlags & field::kAlignmentMask;
  return mode != 0 && mode != field::kDefaultAlignment;
}

std::optional<Alignment> Mode_Alignment(const ObjectItem& item) {
  const auto mode = static_cast<Alignment>(Item_Mode(item));
  if (mode < Alignment::Left || mode > Alignment::Centre) return std::nullopt;
  return mode;
}

std::optional<Alignment> Declared_Alignment(const ItemDesc& desc) {
  if (desc.HasDisplayFlag(kDisplayLeft)) return Alignment::Left;
  if (desc.HasDisplayFlag(kDisplayRight)) return Alignment::Right;
  if (desc.HasDisplayFlag(kDisplayCentred)) return Alignment::Centre;
  return std::nullopt;
}

bool May_Name_An_Array(RuntimeError error) {
  return error == RuntimeError::ArrayNotAllowed ||
         error == RuntimeError::RecordOrOperationNotAllowed ||
         error == RuntimeError::SubscriptOutOfBounds;
}

FieldPicture Evaluate_Picture(const CodeRef& expression) {
  const Evaluated<Value> single = Eval_Code_Text(expression);
  if (!May_Name_An_Array(single.error)) return {.text = std::string(single.value.Text())};

  CodeCursor code(expression);
  const Value patterns = Eval_Operand_Array(code).value;
  if (patterns.kind != OperandKind::Array) return {.text = std::string(patterns.Text())};
  return {patterns.bytes, true, patterns.desc.length, patterns.desc.upperBounds[0]};
}

// False when there is no picture, or it is faulty.
bool Apply_Field_Picture(std::string& text, const ItemDesc& desc, const ObjectItem& item) {
  const std::optional<FieldPicture> picture = Get_Picture(desc, item);
  if (!picture || Until_Nul(picture->text).empty()) return false;
  const RuntimeError error = Format_With_Picture(text, picture->text, text);
  Raise_Runtime_Error(error);
  return !Failed(error);
}

}  // namespace

int Field_Width(const ObjectDef& field) {
  if (field.kind == ObjectKind::Literal) return static_cast<int>(Get_Text(field).text.size());
  const std::optional<ItemDesc> desc = Field_Data_Item(field);
  if (!desc) {
    Raise_Runtime_Error(RuntimeError::NoDataItem);
    return 1;
  }
  return field.item.width != 0 ? field.item.width : desc->DisplayWidth();
}

FieldText Format_Value(const ObjectDef& field, const DisplayOptions& options) {
  const auto [value, error] = Eval_Code_Text(field.attr.value);
  FieldText shown;
  if (Failed(error)) {
    Raise_Runtime_Error(error);
    shown.desc = Field_Data_Item(field).value_or(Make_Item_Desc(ValueType::Text));
  } else {
    shown.desc = value.desc;
    shown.text = Has_Numeric_Class(value.desc.type) ? Value_To_Text_Raw(value.bytes, value.desc)
                                                    : std::string(value.Text());
  }
  shown.shortText = shown.text.substr(0, kShortTextLength);
  const FieldFormat format = Format_Field_Value(shown.text, shown.desc, field,
                                                Uses_Picture(field, options), options.align);
  shown.length = format.width;
  shown.pictured = format.pictured;
  if (shown.length >= kLongField) shown.length = std::max<size_t>(shown.text.size(), 1);
  return shown;
}

FieldText Get_Text(const ObjectDef& field, const DisplayOptions& options) {
  if (field.attr.HasValueOperand()) return Format_Value(field, options);
  const std::string_view literal = field.attr.LiteralText();
  return {std::string(literal), literal.size(), Text_Value(literal).desc, {}};
}

FieldText Get_Display_Text(const ObjectDef& field, const DisplayOptions& options) {
  FieldText shown = Get_Text(field, options);
  const bool oem =
      Has(field.item.displayFlags, field::kOemText) || shown.desc.HasDisplayFlag(kDisplayOemText);
  if (oem && field.attr.HasValueOperand()) shown.text = Oem_To_Ansi(shown.text);
  return shown;
}

FieldFormat Format_Field_Value(std::string& text, const ItemDesc& desc, const ObjectDef& field,
                               bool usePicture, bool align) {
  const ObjectItem& item = field.item;
  size_t width = Shown_Width(desc, item);
  const std::optional<int> places = Field_Scale(item, desc);
  if (!places) return {width};
  if (Has(item.inputFlags, field::kScaled) && Has_Numeric_Class(desc.type)) {
    text = Scale_Field_Text(text, *places, item);
    const bool gainsPoint = *places < 0 && desc.decimals == 0;
    if (gainsPoint && !Has_Own_Width(item)) ++width;
  }

  const bool pictured = usePicture && Apply_Field_Picture(text, desc, item);
  if (pictured) {
    width = text.size();
  } else if (align) {
    Align_Field_Text(text, desc, field, width);
  }

  const uint16_t zeroMode = item.modeFlags & field::kZeroModeMask;
  if (zeroMode == field::kBlankWhenZero) Blank_Zero_Text(text, desc, width);
  if (zeroMode == field::kZeroPlaceholder) Zero_Placeholder_Text(text, desc);
  return {width, pictured};
}

void Align_Field_Text(std::string& text, const ItemDesc& desc, const ObjectDef& field,
                      size_t width) {
  const bool hasMode = Has_Alignment_Mode(field.item);
  std::optional<Alignment> alignment =
      hasMode ? Mode_Alignment(field.item) : Declared_Alignment(desc);
  if (!alignment && !hasMode && !desc.HasDisplayFlag(kDisplayKeepBlanks)) {
    const bool numeric = Has_Numeric_Class(desc.type);
    if (numeric) text = Squeeze_Blanks(text);
    alignment = numeric ? Alignment::Right : Alignment::Left;
  }
  // On a form the control does the centring.
  if (!alignment || (alignment == Alignment::Centre && !Is_Printing_Report())) return;

  const AlignOptions options{.fill = '\0', .padLeft = field.kind != ObjectKind::PushButton};
  text = Align_Text(text, width != 0 ? width : Shown_Width(desc, field.item), *alignment, options);
  text.resize(Until_Nul(text).size());
}

std::optional<FieldPicture> Get_Picture(const ItemDesc& desc, const ObjectItem& item) {
  if (!Has(item.inputFlags, field::kHasPicture)) {
    if (!desc.HasDisplayFlag(kDisplayOwnPicture)) return std::nullopt;
    return FieldPicture{.text = std::string(desc.picture)};
  }
  FieldPicture picture = Evaluate_Picture(item.picture);
  if (Has(item.checkFlags, field::kHasSeparators)) {
    Set_Picture_Separators(Eval_Code_Text(item.separators).value.Text());
  }
  if (Has(item.checkFlags, field::kHasCurrency)) {
    Set_Picture_Currency(Eval_Code_Text(item.currency).value.Text());
  }
  return picture;
}

RuntimeError Eval_Item_Initial_Value(const ObjectItem& item, const ItemDesc& desc,
                                     std::span<char> out, InitialValueSource source) {
  const bool fromStep = source == InitialValueSource::Step;
  const CodeRef& expression = fromStep ? item.step : item.initialValue;
  const bool declared = (item.checkFlags & field::kInitialValueMask) == field::kHasInitialValue;
  if (!expression || (!fromStep && !declared)) return RuntimeError::None;

  const auto [value, error] = Eval_Code_Text(expression);
  return Failed(error) ? error : Convert_Value(out, value.bytes, desc, value.desc);
}

}  // namespace kiv
