/*
 * Builds the text, number and look of a grid cell from the item of its column, with the pictures,
 * pens and colours this takes. LoadCell is the main path: it runs the item's procedures, fetches
 * the display text, gets the look from LookOf, adjusts both and lets Share replace the look by an
 * equal one already in use. The columns have to be added first, in the order of their numbers,
 * since LoadCell uses the number as an index. BlockImages keeps pictures by name until its cache
 * is cleared.
 */
#include "kiv/controls/block/cell_loader.h"

#include <QImage>
#include <algorithm>

#include "kiv/controls/block/block_flags.h"
#include "kiv/forms/event_dispatch.h"
#include "kiv/look/image_holder.h"
#include "kiv/look/named_font.h"
#include "kiv/look/style_code.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/settings.h"
#include "qz/values/number_text.h"
#include "rz/export_queue/cell_values.h"

namespace kiv {
namespace {

using namespace block_flags;

constexpr size_t kLongestCellText = 4096;
constexpr size_t kLooksRemembered = 8;

// Only the pair is reduced to its line feed; a carriage return standing alone stays.
void Drop_Carriage_Returns(std::string& text) {
  for (size_t at = text.find("\r\n"); at != text.npos; at = text.find("\r\n", at + 1))
    text.erase(at, 1);
}

// "^" makes a cell span the rest of its row, and "^~" centres it there.
void Take_Span_Marker(std::string& text, CellLook& look) {
  if (!text.starts_with('^')) return;
  const bool centred = text.starts_with("^~");
  text.erase(0, centred ? 2 : 1);
  look.spansRow = true;
  if (centred) look.alignment = kCellCentre;
}

// Only what the style itself gives; the rest is left to the column.
void Resolve_Own_Colours(const CodeRef& style, int element, const ColourTable* table,
                         CellLook& look) {
  const std::array colours{&look.text, &look.back, &look.highlightText, &look.highlightBack};
  std::array<int32_t, colours.size()> status{};
  ColorRequestList requests;
  // The first two requests are for the text and background of `element`, the last two for those of
  // the current record. Within each pair the text is the First variant and the background the
  // Second.
  for (size_t i = 0; i < colours.size(); ++i) {
    requests.push_back({.element = i < 2 ? element : scheme::kGridCurrentRecord,
                        .variant = i % 2 == 0 ? ColourVariant::First : ColourVariant::Second,
                        .colour = colours[i],
                        .status = &status[i]});
  }
  Resolve_Style(style, requests, table);
  for (size_t i = 0; i < colours.size(); ++i) {
    if (status[i] != 0 || *colours[i] == kColourTransparent) *colours[i] = kColourUndefined;
  }
}

}  // namespace

// A name that could not be loaded keeps its null entry, so it is not looked for again until the
// cache is cleared. A picture without an alpha channel has light grey made its colour key.
GridImage BlockImages::GetImage(const std::string& name) {
  const auto [place, isNew] = images_.try_emplace(name);
  if (CImageHolder holder; isNew && holder.Load(name)) {
    place->second = std::make_shared<const QImage>(
        holder.HasAlpha() ? holder.Image() : With_Colour_Key(holder.Image(), ColourKey::LightGrey));
  }
  return place->second;
}

GridImages BlockImages::GetPair(const std::string& name, GridPicture fallback) {
  GridImages pair;
  if (Has_User_Library()) pair = {GetImage(name), GetImage(name + "H")};
  // Only a missing normal picture brings in the grid's own. The library's hover picture is kept
  // even then, if there is one.
  if (!pair.normal)
    pair = {Grid_Picture(fallback, false), pair.hover ? pair.hover : Grid_Picture(fallback, true)};
  return pair;
}

GridImages BlockImages::GetAll(const std::string& name) {
  return {GetImage(name), GetImage(name + "H"), GetImage(name + "F"), GetImage(name + "FH")};
}

GridPen Pen_Of(const LineAttribute& line) {
  if (line.style == LineAttribute::kNoPen) return {};
  if (line.style == LineAttribute::kInvisible) return {.kind = GridPen::Kind::Invisible};
  return {GridPen::Kind::Line, static_cast<uint8_t>(line.style),
          static_cast<uint8_t>(std::max<int>(line.width, 1)), line.colour};
}

GridPen Read_Pen(CodeCursor& code) {
  // Looks at the code before parsing it: one outside this range is no colour operand, so the
  // cursor stays where it is.
  if (code.AtEnd() || code.Peek() < static_cast<uint8_t>(StyleCode::SchemeFirst) ||
      code.Peek() > static_cast<uint8_t>(StyleCode::Undefined)) {
    return {};
  }
  const LineOperand operand = Parse_Colour_Operand(code);
  if (!operand.Ok()) return {};
  return Pen_Of(operand.code == StyleCode::Raw ? LineAttribute::Unpack(operand.line.colour)
                                               : operand.line);
}

// Its operands may run program code, which may replace the item that holds `expression`.
GridPen Eval_Pen(const CodeRef& expression) {
  const CodeRef pinned = expression;
  CodeCursor code(pinned);
  return Read_Pen(code);
}

// Mode 2 gives kCellRight, for example; 0 and modes outside the table give 0.
CellAlignment Horizontal_Alignment(int mode) {
  constexpr std::array kByMode{0, kCellLeft, kCellRight, kCellCentre};
  return mode >= 0 && mode < std::ssize(kByMode) ? kByMode[mode] : 0;
}

double Cell_Text_To_Number(std::string_view text) {
  const std::string plain = XL_Plain_Number(text).text;
  // Pictures often put the sign last.
  return plain.ends_with('-') ? -Text_To_Double(plain) : Text_To_Double(plain);
}

void CellLoader::AddColumn(ObjectPtr item, CellAlignment alignment, bool summed) {
  columns_.push_back({std::move(item), alignment, summed});
}

// Cells of a column that look alike share one object. When eight are remembered, the one added
// first makes room, however recently it was used; cells that hold it keep it alive.
std::shared_ptr<const CellLook> CellLoader::Share(Column& column, CellLook look) {
  auto& recent = column.recentLooks;
  const auto same = std::ranges::find_if(recent, [&](const auto& other) { return *other == look; });
  if (same != recent.end()) return *same;
  if (recent.size() == kLooksRemembered) recent.erase(recent.begin());
  return recent.emplace_back(std::make_shared<const CellLook>(std::move(look)));
}

CellLook CellLoader::LookOf(const ObjectDef& definition, int element) {
  const ObjectAttr& attr = definition.attr;
  const ObjectItem& item = definition.item;
  CellLook look{.multiLine = (item.displayFlags & kMultiLine) != 0};
  if (item.stepFlags & kHasHorizontalOffset) look.textOffset.x = item.horizontalOffset;
  if (item.stepFlags & kHasVerticalOffset) look.textOffset.y = item.verticalOffset;
  if (attr.lookFlags & kHasImage) {
    const std::string name(Trim(Eval_Expr_Text(attr.image).value));
    if (!name.empty()) look.images = images_.GetAll(name);
    look.imagePlace = static_cast<ImagePlace>(Bits(item.listFlags, kImagePlaceMask));
    look.imageKeepsSize = (attr.conditionFlags & kImageKeepsSize) || (attr.lookFlags & kDataOnly);
  }
  if (item.inputFlags & kOwnStyle) Resolve_Own_Colours(item.style, element, colours_, look);
  if (item.optionFlags & kHasRightPen) look.rightPen = Eval_Pen(item.rightPen);
  if (item.fontStyle) {
    look.font = Get_Style_Font(item.fontGroup, Eval_Composite_Text(item.fontStyle, ""),
                               UndefinedFont::GivesNone);
  }
  return look;
}

// The Before procedures come ahead of the text because they may change what it shows, and the
// After ones run when the cell is finished.
StoredCell CellLoader::LoadCell(int number) {
  Column& column = columns_[number];
  const ObjectDef& definition = *column.item;
  const ObjectItem& item = definition.item;
  Run_Phase_Procedures(definition, Phase::Display, PhasePart::Before);
  FieldText shown = Get_Display_Text(definition);
  StoredCell cell{.text = std::move(shown.text),
                  .type = shown.desc.type,
                  .rawValue = std::move(shown.shortText)};

  CellLook look = LookOf(definition, scheme::kGrid);
  if (item.optionFlags & kHasBottomPen) look.bottomPen = Eval_Pen(item.bottomPen);
  if (item.optionFlags & kHasGroupPen) look.groupPen = Eval_Pen(item.thirdPen);
  if (item.inputFlags & kTrimmed) {
    // Blanks at the end are cut only from text aligned to the left.
    if (column.alignment & kCellLeft) cell.text.resize(Trim_Right(cell.text).size());
    look.ellipsis = column.alignment & (kCellLeft | kCellCentre);
  }
  look.spin = item.modeFlags & kSpin;
  Drop_Carriage_Returns(cell.text);
  cell.text.resize(std::min(cell.text.size(), kLongestCellText));
  // The marker has to go before the number is taken: "^120" in a summed column becomes "120" and
  // counts as 120.
  Take_Span_Marker(cell.text, look);
  if (column.summed) cell.number = Cell_Text_To_Number(cell.text);
  cell.look = Share(column, std::move(look));
  Run_Phase_Procedures(definition, Phase::Display, PhasePart::After);
  return cell;
}

}  // namespace kiv
