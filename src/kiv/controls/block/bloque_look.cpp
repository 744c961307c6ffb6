// A block's colours, pens, fonts and images.

#include <QFontMetrics>
#include <algorithm>

#include "kiv/controls/block/block_hooks.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/extra_button.h"
#include "kiv/grid/vargrd.h"
#include "kiv/look/named_font.h"
#include "qz/base/text.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

using namespace block_flags;
using System = SystemColour;

// Turns a block's definition into the style that its grid draws with. RestyleGrid is the centre:
// it resolves colours, then pens, then fonts and row heights, then the columns, each step reading
// what earlier ones left in the shared GridStyle. ApplyStyle runs it and redisplays, while
// LoadImages fills the pictures separately and Unload repeats that with an emptied cache. Colours
// and pens that the definition leaves out fall back to system colours or to values derived from
// those already resolved.
constexpr int kGridPenElement = 49;
constexpr int kTextClearance = 2;
// How much of its text's colour an ordinary line between cells has, in sixteenths.
constexpr int kLineStrength = 2;

// Mixes channel by channel: black text on white gives (0 * 2 + 255 * 14) / 16 = 223, a light grey.
Colour Faint_Line(Colour text, Colour back) {
  auto mix = [&](auto channel) {
    return (channel(text) * kLineStrength + channel(back) * (16 - kLineStrength)) / 16;
  };
  return Rgb(mix(Red_Of), mix(Green_Of), mix(Blue_Of));
}

// A transparent colour counts as not given, so callers replace it just like an undefined one.
bool Is_Given(Colour colour) { return colour != kColourUndefined && colour != kColourTransparent; }

// The two halves fall back separately, so a style that gives a text colour alone keeps the usual
// background.
ColourPair Resolve_Pair(const CodeRef& style, int element, ColourPair usual,
                        const ColourTable* table) {
  ColourPair pair;
  ColorRequestList requests;
  Request_Pair(requests, pair, element, System::None, System::None);
  Resolve_Style(style, requests, table);
  return {Is_Given(pair.text) ? pair.text : usual.text,
          Is_Given(pair.back) ? pair.back : usual.back};
}

std::string Image_Prefix(const CodeRef& expression) {
  const auto [prefix, error] = Eval_Expr_Text(expression);
  Raise_Runtime_Error(error);
  return std::string(Trim(prefix));
}

// Takes the normal and hover images of both arguments; alternates that they may carry themselves
// are dropped.
GridImages With_Alternate(const GridImages& pair, const GridImages& alternate) {
  return {pair.normal, pair.hover, alternate.normal, alternate.hover};
}

// A font 16 high with a focus pen of 1 gives 16 + 1 + 2 = 19.
int Line_Height(const NamedFont& font, const GridPen& focusPen) {
  return QFontMetrics(font.font).height() + focusPen.width + kTextClearance;
}

}  // namespace

void CVentanaControlBloque::ApplyBehaviour() {
  const ObjectContainer& block = Container();
  GridStyle& style = grid_->Style();
  // CellAndRow highlights both, Cell just the cell and FrameInRow just the row; other values
  // highlight neither.
  const auto cursor = static_cast<CursorLook>(Bits(block.flags2, kCursorMask));
  style.highlightsCurrentCell = cursor == CursorLook::CellAndRow || cursor == CursorLook::Cell;
  style.highlightsCurrentRow = cursor == CursorLook::CellAndRow || cursor == CursorLook::FrameInRow;
  style.multiSelect = static_cast<MultiSelectMode>(Bits(block.flags4, kMultiSelectMask));
  style.scrollBarWidth = block.flags0 & kScrollBar ? kScrollBarSize : 0;
  style.canScroll = !(block.flags4 & kNoScrolling);
  style.hasDragCursors = block.flags4 & kDragCursors;
  style.followsNewRecords = block.flags4 & kFollowsNewRecords;
  style.followIdleSeconds = GetDefinition().attr.gridOption;
  grid_->SetKeepsWidth(block.flags4 & kFixedWidth);
}

void CVentanaControlBloque::ApplyStyle() {
  if (!ready_ || !IsAlive()) return;
  RestyleGrid();
  Redisplay(true);
}

void CVentanaControlBloque::Unload() {
  if (!ready_) return;
  // The cache goes first, or LoadImages could be given the old pictures again.
  loader_.Images().ClearImageCache();
  LoadImages();
}

// The order matters: ResolveFonts needs the focus pen's width, which ResolveColours sets through
// ResolvePens, and a band's own style falls back to the band colours set there. The layout comes
// last because it depends on the new row heights.
void CVentanaControlBloque::RestyleGrid() {
  loader_.SetColourTable(GetColourTable());
  ResolveColours();
  ResolveFonts();
  StyleColumns();
  grid_->AdjustLayout();
}

void CVentanaControlBloque::ResolveColours() {
  ColourPair body, selection, secondSelection, heading, bandLines, buttonBorder, exportBorder,
      footer;
  Colour packedLine = kColourUndefined;
  Colour line = kColourUndefined;
  int32_t backStatus = 0;

  // A style gives its colours in this order.
  ColorRequestList requests;
  Request_Pair(requests, body, scheme::kGrid, System::WindowText, System::Window);
  // Has to follow the body's Request_Pair directly, since back() is the request added last, here
  // the one for the background.
  requests.back().status = &backStatus;
  Request_Pair(requests, selection, scheme::kGridCurrentRecord, System::None, System::None);
  // The same element is asked for twice because a style may hold two selection pairs; the second
  // is preferred below if it has a background.
  Request_Pair(requests, secondSelection, scheme::kGridCurrentRecord, System::None, System::None);
  requests.push_back({.element = scheme::kGridLines, .colour = &packedLine});
  Request_Pair(requests, heading, scheme::kGridHeader, System::WindowText, System::ButtonFace);
  Request_Pair(requests, bandLines, scheme::kGridHeaderLines, System::ButtonHighlight,
               System::ButtonShadow);
  Request_Pair(requests, buttonBorder, scheme::kGridButtonBorder, System::ButtonHighlight,
               System::ButtonShadow);
  Request_Pair(requests, exportBorder, scheme::kGridExportBorder, System::ButtonHighlight,
               System::ButtonShadow);
  Request_Pair(requests, footer, scheme::kGridFooter, System::WindowText, System::ButtonFace);
  requests.push_back({.element = kGridPenElement, .colour = &line});
  // The requests point to the locals above, which are filled in by this one call. Without a style
  // an empty reference is passed, which leaves the fallbacks.
  Resolve_Style(Container().flags2 & kHasStyle ? Container().style : CodeRef(), requests,
                GetColourTable());

  GridStyle& style = grid_->Style();
  style.text = body.text;
  style.back = Is_Given(body.back) ? body.back : System_Colour(System::Window);
  style.backIsSystemColour = backStatus & ColorRequest::kUsedFallback;
  if (Is_Given(secondSelection.back)) selection = secondSelection;
  // Text and background are replaced together, so that a lone text colour is not drawn on the
  // system's highlight.
  if (!Is_Given(selection.back))
    selection = {System_Colour(System::HighlightText), System_Colour(System::Highlight)};
  style.highlightText = selection.text;
  style.highlightBack = selection.back;
  style.heading.text = heading.text;
  style.heading.back = heading.back;
  style.footer.text = footer.text;
  style.footer.back = footer.back;
  style.bandLight = bandLines.text;
  style.bandShadow = bandLines.back;
  style.buttonLight = buttonBorder.text;
  style.buttonShadow = buttonBorder.back;
  style.line = Is_Given(line) ? line : Faint_Line(style.text, style.back);

  for (size_t i = 0; i < segments_.size(); ++i) {
    const ObjectContainer& segment = segments_[i].Definition().container;
    if (!(segment.flags4 & kHasRowStyle)) continue;
    // This pair is not text and background but the colours of even and odd rows; the button face
    // is the fallback for the odd ones alone.
    const ColourPair rows = Resolve_Pair(segment.rowStyle, scheme::kNone,
                                         {.back = System_Colour(System::ButtonFace)}, nullptr);
    style.segments[i].evenRows = rows.text;
    style.segments[i].oddRows = rows.back;
  }
  // Comes after the band colours, since the usual separator may take its colour from bandShadow.
  ResolvePens(packedLine);
}

void CVentanaControlBloque::ResolvePens(Colour packedLine) {
  GridStyle& style = grid_->Style();
  style.cellPen = Is_Given(packedLine) ? Pen_Of(LineAttribute::Unpack(packedLine)) : GridPen{};
  GridPen separator;
  // Both pens come from one expression and one cursor, so the order of the two reads decides which
  // is which.
  auto readTwoPens = [](const CodeRef expression, GridPen& first, GridPen& second) {
    CodeCursor code(expression);
    first = Read_Pen(code);
    second = Read_Pen(code);
  };
  if (Container().flags4 & kHasFramePen)
    readTwoPens(Container().framePen, style.focusPen, style.noFocusPen);
  // A separator given here is already set when the segments are walked, so it takes precedence
  // over their own pens.
  if (Container().flags4 & kHasSecondPen)
    readTwoPens(Container().secondPen, style.lastRowPen, separator);

  GridPen usual = style.cellPen ? style.cellPen
                                : GridPen{.kind = GridPen::Kind::Line, .colour = style.bandShadow};
  // Makes the width odd: 0 becomes 1, 2 becomes 3, and 3 stays.
  usual.width |= 1;
  // The first segment that asks for a separator decides the pen of all.
  for (size_t i = 0; i < segments_.size(); ++i) {
    const ObjectContainer& segment = segments_[i].Definition().container;
    if (!(segment.flags0 & kSeparator)) continue;
    if (!separator)
      separator = segment.flags0 & kOwnSeparatorPen ? Eval_Pen(segment.separatorPen) : usual;
    style.segments[i].separator = separator;
  }
  // Needs at least one segment. The last one gets the usual pen when there is a separator but it
  // has none of its own.
  GridPen& last = style.segments[segments_.size() - 1].separator;
  if (separator && !last) last = usual;
}

void CVentanaControlBloque::ResolveFonts() {
  GridStyle& style = grid_->Style();
  style.font = font_ =
      Get_Style_Font(Container().fontGroup, Eval_Composite_Text(Container().fontStyle, ""));
  const auto givenHeight = static_cast<EncodedCoord>(GetDefinition().attr.rowHeight);
  // A defined height of 0 means that the font decides.
  const int height = givenHeight != 0
                         ? GetVentana().YToPixels({CoordKind::Size, givenHeight}).pixels
                         : Line_Height(*font_, style.focusPen);
  // A focus pen wider than 1 adds room on both sides: a height of 20 with a pen of 3 gives 20 + 2
  // * 2 = 24. The floor of 1 matters because the block's geometry divides by the row height.
  style.rowHeight = std::max(height + 2 * (style.focusPen.width - 1), 1);
  StyleBand(style.heading, GridBand::Heading);
  StyleBand(style.footer, GridBand::Footer);
}

void CVentanaControlBloque::StyleBand(BandStyle& band, GridBand which) {
  const bool isHeading = which == GridBand::Heading;
  const BandParts& parts = isHeading ? parts_.title : parts_.footer;
  int lines = 1;
  if (parts) {
    const ObjectContainer& part = parts.parts.front()->container;
    std::string name = Eval_Composite_Text(part.fontStyle, "");
    // An empty name and the part's default name both derive the style from the block's: for a
    // block style "lista", the heading gets "lista-encabezado" and the footer "lista-pie".
    if (name.empty() || name == (isHeading ? "titulo" : "pie")) {
      const std::string blockStyle = Eval_Composite_Text(Container().fontStyle, "");
      name = blockStyle.empty() ? "" : blockStyle + (isHeading ? "-encabezado" : "-pie");
    }
    band.font =
        Get_Style_Font(part.fontGroup.empty() ? Container().fontGroup : part.fontGroup, name);
    band.rows = parts.rows;
    if (part.style) {
      // The band's colours from ResolveColours are the fallback, so a part may override just one
      // of them.
      const ColourPair own =
          Resolve_Pair(part.style, isHeading ? scheme::kGridHeader : scheme::kGridFooter,
                       {band.text, band.back}, GetColourTable());
      band.text = own.text;
      band.back = own.back;
    }
  } else if (isHeading) {
    band.font = Get_Style_Font(Container().fontGroup, "bloque-encabezado");
    band.rows = 1;
    for (int column = 0; column < std::ssize(parts_.columns); ++column) {
      // The heading's single row is as tall as its longest title needs: one line break makes 2
      // lines, and with lines of 19 the row is 38 high.
      lines = std::max<int>(lines, std::ranges::count(HeadingTextOf(column), '\n') + 1);
    }
  }
  // A height of 0 hides the band while its row count stays. The font is dereferenced just for a
  // shown band, so a band with rows must have one.
  const bool shown = band.rows > 0 && !(isHeading && (Container().flags0 & kNoHeadings));
  band.rowHeight = shown ? lines * Line_Height(*band.font, grid_->Style().focusPen) : 0;
}

// The pens are for the rows in which a column has no record.
void CVentanaControlBloque::StyleColumns() {
  for (int number = 0; number < std::ssize(parts_.columns); ++number) {
    const ObjectDef& definition = ItemOf(number);
    const ObjectItem& item = definition.item;
    ColumnStyle& column = grid_->Column(number);
    // The pens and colours below are evaluated as if for a heading row of this column, until the
    // reset at the end of the turn.
    evaluated_ = {number, kLastHeadingRow};
    if (item.optionFlags & kHasBottomPen) column.bottomPen = Eval_Pen(item.bottomPen);
    if (item.optionFlags & kHasRightPen) column.rightPen = Eval_Pen(item.rightPen);
    if (definition.container.style) {
      const ColourPair given = Resolve_Pair(definition.container.style, scheme::kNone, {}, nullptr);
      column.back = given.text;  // the background comes first here
      column.text = given.back;
    }
    evaluated_.reset();
  }
}

void CVentanaControlBloque::LoadImages() {
  BlockImages& images = loader_.Images();
  GridStyle& style = grid_->Style();
  // The prefix goes before the fixed part of the name: "MI" leads to "MIARROWSORTUP" and
  // "MIARROWSORTSELUP".
  const std::string sort = Image_Prefix(Container().sortImagePrefix) + "ARROWSORT";
  style.sortImages = {
      With_Alternate(images.GetPair(sort + "UP", GridPicture::SortUp),
                     images.GetPair(sort + "SELUP", GridPicture::ActiveSortUp)),
      With_Alternate(images.GetPair(sort + "DOWN", GridPicture::SortDown),
                     images.GetPair(sort + "SELDOWN", GridPicture::ActiveSortDown))};
  // Outline pictures are wanted just for grouped rows, so their prefix is not evaluated otherwise.
  if (grid_->Rows().IsGrouped()) {
    const std::string outline = Image_Prefix(Container().outlineImagePrefix) + "BMP";
    style.outlineImages = {
        .collapsed = images.GetPair(outline + "PLUS", GridPicture::Collapsed),
        .expanded = images.GetPair(outline + "MNUS", GridPicture::Expanded),
        .onlyRow = images.GetPair(outline + "MNUD", GridPicture::OnlyRow),
        .levelCollapsed = images.GetPair(outline + "HPLUS", GridPicture::Collapsed),
        .levelExpanded = images.GetPair(outline + "HMNUS", GridPicture::Expanded)};
  }
  // If one of these conditions fails, the button is given no image here, and ButtonTipText has no
  // tip for a button without one.
  if (!(Container().flags2 & kNoExportButton) && Runtime_Settings().exportAllowed &&
      Block_Hooks().exportTable) {
    grid_->Button(GridButton::Export).SetImages(images.GetPair("BMPXLS", GridPicture::Export));
  }
  grid_->Button(GridButton::Columns).SetImages(ChooserImages());
  grid_->AdjustLayout();
}

GridImages CVentanaControlBloque::ChooserImages() {
  BlockImages& images = loader_.Images();
  const ChooserMode mode = GetChooserMode();
  const std::string name(Trim(Eval_Expr_Text(GetDefinition().attr.image).value));
  // The name with an X is tried before the plain one, and the one with an H is for hovering. In
  // Switch mode a name "COLS" is looked up as "COLSSWX", then "COLSSW", with "COLSSWL" as the base
  // of the alternate.
  auto custom = [&](const std::string& base) -> GridImages {
    const GridImage marked = images.GetImage(base + "X");
    return {marked ? marked : images.GetImage(base), images.GetImage(base + "H")};
  };
  if (mode == ChooserMode::None) return {name.empty() ? nullptr : images.GetImage(name)};
  const bool switches = mode == ChooserMode::Switch;
  if (!name.empty()) {
    GridImages own =
        switches ? With_Alternate(custom(name + "SW"), custom(name + "SWL")) : custom(name);
    // Without a normal image the custom set is dropped as a whole, hover image included, and the
    // standard pictures are used.
    if (own.normal) return own;
  }
  if (!switches) return images.GetPair("BMPCSEL", GridPicture::ChooseColumns);
  return With_Alternate(images.GetPair("BMPSCSW", GridPicture::MoreColumns),
                        images.GetPair("BMPSCSWL", GridPicture::FewerColumns));
}

}  // namespace kiv
