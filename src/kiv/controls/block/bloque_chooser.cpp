// The button above the scroll bar: the column chooser, or a switch between the default columns and
// all of them.

#include "kiv/controls/block/bloque.h"
#include "kiv/dialogs/column_chooser.h"
#include "kiv/dialogs/dialog_colours.h"
#include "kiv/grid/extra_button.h"
#include "kiv/grid/vargrd.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"

namespace kiv {
namespace {

ChooserColours Chooser_Colours() {
  ChooserColours colours{.buttons = Dialog_Button_Colours()};
  ColourPair list;
  ColourPair separator;
  ColorRequestList requests;
  Request_Pair(requests, colours.labels, scheme::kWindow, SystemColour::WindowText,
               SystemColour::Window);
  Request_Pair(requests, list, scheme::kGrid, SystemColour::WindowText, SystemColour::Window);
  Request_Pair(requests, separator, scheme::kGridCurrentRecord, SystemColour::HighlightText,
               SystemColour::Highlight);
  Resolve_Style({}, requests);
  colours.text = list.text;
  colours.back = list.back;
  colours.separator = separator.back;
  colours.dimmed = Classic_Colours()[static_cast<size_t>(SystemColour::GrayText)];
  return colours;
}

}  // namespace

void CVentanaControlBloque::SelectColumns(const std::string& caption) {
  const ChooserMode mode = GetChooserMode();
  if (Is_Alive(chooser_) || mode == ChooserMode::None) return;
  if (mode == ChooserMode::Switch) {
    GridColumns selection;
    if (GridLayout::HasOptionalColumns(selectedColumns_)) {
      layout_->SelectDefaultColumns(selection);
    } else {
      layout_->SelectAllColumns(selection);
    }
    return ApplyLayout(std::move(selection));
  }

  BlockImages& images = loader_.Images();
  const NamedFont* blockFont = font_;
  const std::string& fontGroup = Container().fontGroup;
  ChooserSetup setup{.caption = caption,
                     .base = definitionColumns_,
                     .opening = selectedColumns_,
                     .groups = columnGroups_,
                     .colours = Chooser_Colours(),
                     .arrows = {.up = images.GetPair("DLGSELUP", GridPicture::ColumnUp),
                                .down = images.GetPair("DLGSELDOWN", GridPicture::ColumnDown),
                                .add = images.GetPair("DLGSELLEFT", GridPicture::ColumnAdd),
                                .remove = images.GetPair("DLGSELRIGHT", GridPicture::ColumnRemove)},
                     .titleFont = Get_Style_Font(fontGroup, "titulo")->font,
                     .gridFont = blockFont ? blockFont->font : grid_->font(),
                     .buttonFont = Get_Style_Font(fontGroup, "cuerpo-boton")->font,
                     .onClose =
                         [handle = Handle(), this](ChooserEnd end, const GridColumns& selection) {
                           if (Is_Alive(handle)) OnChooserClosed(end, selection);
                         },
                     .defaults =
                         [handle = Handle(), this] {
                           GridColumns defaults;
                           if (Is_Alive(handle)) layout_->SelectSavedColumns(defaults);
                           return defaults;
                         }};
  auto* chooser = new CSelectDlg(grid_, std::move(setup));
  chooser_ = chooser->Handle();
  chooser->RefreshLists();
}

void CVentanaControlBloque::OnChooserClosed(ChooserEnd end, const GridColumns& selection) {
  chooser_ = WindowHandle::None;
  if (end != ChooserEnd::Cancel) ApplyLayout(selection);
  if (IsAlive()) Set_Focus(grid_->Handle());
}

void CVentanaControlBloque::CloseChooser() {
  if (auto* chooser = Find_Window<CSelectDlg>(std::exchange(chooser_, WindowHandle::None)))
    chooser->Dismiss();
}

}  // namespace kiv
