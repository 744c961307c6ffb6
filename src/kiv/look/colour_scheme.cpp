/*
 * Keeps the current colour scheme in memory as a map from element number to colours and line data,
 * filled from the records of one scheme name. Loading empties the map, reads the scheme's records
 * and then writes a record for each built-in element that was not among them. The lookup functions
 * only read the map. System colours are copied into the elements while their records are read, so
 * Load_System_Colors has to run before Load_Color_Scheme.
 */
#include "kiv/look/colour_scheme.h"

#include <array>
#include <map>
#include <string>

#include "db/file_layer.h"
#include "platform/bytes.h"
#include "qz/interpreter/walks.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

using namespace scheme;

// Exclusive: 1999 is the highest number that Take_Record keeps.
constexpr int kElementLimit = 2000;
constexpr size_t kNameSize = 8;
constexpr size_t kDescriptionSize = 50;
constexpr ViewNumber kView = 1;
constexpr ViewNumber kNameKey = kKeyBase + 1;

constexpr char kHeaderRecord = 'Q';
constexpr char kElementRecord = 'E';
constexpr char kTwoColours = 'D';
constexpr char kLine = 'L';
constexpr char kFollowsSystem = 'O';
constexpr uint16_t kDefaultLineWidth = 3;

// The defaults are also what Write_Missing_Elements stores for a new element: it follows the
// system and has no colours of its own.
struct SchemeElement {
  char kind = kTwoColours;
  char source = kFollowsSystem;
  std::array<Colour, 2> colours{kColourUndefined, kColourUndefined};
  uint16_t lineStyle = 0;
  uint16_t lineWidth = kDefaultLineWidth;
};

struct BuiltInElement {
  Element number;
  std::string_view description;
  // With None here, Load_System_Colors skips the element, and following the system then gives it
  // undefined colours.
  SystemColour text = SystemColour::None;
  SystemColour back = SystemColour::None;
  char kind = kTwoColours;
};

using enum SystemColour;

// The numbers are those stored in the file. kNone stands for the scheme's header record, which is
// why it has no description.
constexpr BuiltInElement kBuiltIn[] = {
    {kNone, ""},
    {kWindow, "Window", WindowText, ButtonFace},
    {kMenu, "Menu"},
    {kMenuDisabled, "Menu - Disabled Option"},
    {kMenuSelected, "Menu - Selected Option"},
    {kTabPage, "Multi Page", WindowText, ButtonFace},
    {kTabHeader, "Multi Page - Header", ButtonText, ButtonFace},
    {kGrid, "Grid", WindowText, Window},
    {kGridCurrentRecord, "Grid - Current Record", HighlightText, Highlight},
    {kGridCurrentCell, "Grid - Current Cell"},
    {kGridLines, "Grid - Lines", None, None, kLine},
    {kGridHeader, "Grid - Header", WindowText, ButtonFace},
    {kGridFooter, "Grid - Footer", WindowText, ButtonFace},
    {kLiteral, "Literal", ButtonText, ButtonFace},
    {kField, "Editing Field", WindowText, Window},
    {kFieldDisabled, "Editing Field - Disabled Control", WindowText, ButtonFace},
    {kButton, "Button", ButtonText, ButtonFace},
    {kButtonDisabled, "Button - Disabled Control", GrayText, ButtonFace},
    {kRadioButton, "Radio Button", ButtonText, ButtonFace},
    {kRadioButtonDisabled, "Radio Button - Disabled Control", GrayText, ButtonFace},
    {kCheckBox, "Checkbox", ButtonText, ButtonFace},
    {kCheckBoxDisabled, "Checkbox - Disabled Control", GrayText, ButtonFace},
    {kListBox, "ListBox", WindowText, Window},
    {kToolTip, "ToolTip"},
    {kTicker, "Ticker", WindowText, Window},
    {kGridHeaderLines, "Grid - Header Lines", Light, ButtonShadow},
    {kGridButtonBorder, "Grid - Button Border", ButtonHighlight, DarkShadow},
    {kGridExportBorder, "Grid - Excel Border", ButtonHighlight, DarkShadow},
    {kButtonHover, "Button Hover", ButtonText, ButtonFace},
    {kButtonClick, "Button Click", ButtonText, ButtonFace},
    {kAcceptButton, "Accept Button", ButtonText, ButtonFace},
    {kAcceptButtonHover, "Accept Button Hover"},
    {kAcceptButtonClick, "Accept Button Click", ButtonText, ButtonFace},
    {kCancelButton, "Cancel Button", ButtonText, ButtonFace},
    {kCancelButtonHover, "Cancel Button Hover", ButtonText, ButtonFace},
    {kCancelButtonClick, "Cancel Button Click", ButtonText, ButtonFace},
    {kFieldRequired, "Editing Field - Required", WindowText, ButtonFace},
    {kFieldFocused, "Editing Field - Focused", WindowText, ButtonFace},
    {kAcceptButtonDisabled, "Accept Button - Disabled Control", GrayText, ButtonFace},
    {kCancelButtonDisabled, "Cancel Button - Disabled Control", GrayText, ButtonFace},
    {kFieldBorder, "Editing Field Border"},
    {kChartGridLines, "Chart Grid Lines"},
    {kChartDiagram1, "Chart Diagram 1"},
    {kChartDiagram2, "Chart Diagram 2"},
    {kChartDiagramBorder, "Chart Diagram Border"},
    {kChartAxisText, "Chart Axis Text"},
    {kChartAxisLine, "Chart Axis Line"},
    {kChartCrosshair, "Chart Crosshair", None, None, kLine},
    {kWindowShadow, "Window Shadow"},
    {kChartCursorLabel, "Chart Cursor Label"},
    {kChartCursorLabelBorder, "Chart Cursor Label Border"},
    {kChangeFlash, "Control - Diffused"},
    {kFieldModified, "Modified Field"},
};

// The two maps live for different times: a new scheme clears `elements`, while `systemColours`
// stays for the next records to copy from.
struct SchemeState {
  std::map<int, SchemeElement> elements;
  std::map<int, std::array<Colour, 2>> systemColours;
};

SchemeState state;

// Skips the name, the record kind and the description, 8 + 1 + 50 = 59 bytes, since the key has
// already chosen the scheme and the number alone identifies the element. A header record is
// therefore kept too, as element 0.
void Take_Record(std::string_view data) {
  ByteReader record(data);
  record.Skip(kNameSize + 1 + kDescriptionSize);
  const int number = record.I16();
  // Braces make the reads run from left to right, which the record's layout depends on; the
  // arguments of a call in parentheses would have no fixed order.
  SchemeElement element{record.Read<char>(),
                        record.Read<char>(),
                        {record.U32(), record.U32()},
                        record.U16(),
                        record.U16()};
  // A record that ends too early, or whose number is outside 0 to 1999, is dropped without
  // stopping the walk.
  if (!record.Ok() || number < 0 || number >= kElementLimit) return;

  // The stored colours of such an element are ignored. kField gets the pair noted for it, whereas
  // kMenu, which has no system colours in kBuiltIn, gets kColourUndefined twice. Numbers above
  // kFieldModified keep what the record holds.
  if (element.source == kFollowsSystem && number <= kFieldModified) {
    const auto system = state.systemColours.find(number);
    element.colours =
        system != state.systemColours.end() ? system->second : SchemeElement().colours;
  }
  // If a number comes twice, the later record wins.
  state.elements[number] = element;
}

void Read_Elements(FileNumber file, const RecordView& view, std::string_view paddedName) {
  ReadMode mode = ReadMode::First;
  while (Walk_Goes_On(Read_In_Key_Set(file, kView, kNameKey, mode, paddedName))) {
    Take_Record(view.Bytes().substr(view.def.headerLength));
    // Moves the walk on from the first record of the key; the loop ends when Walk_Goes_On refuses
    // a read's result.
    mode = ReadMode::Next;
  }
}

// Relies on Read_Elements having run for the same name, as `state.elements` tells it what the file
// already has. It changes the file only, not the map.
void Write_Missing_Elements(FileNumber file, const RecordView& view, std::string_view paddedName) {
  const SchemeElement plain;
  for (const BuiltInElement& element : kBuiltIn) {
    if (state.elements.contains(element.number)) continue;
    ByteWriter record;
    // The fields must go out in the order in which Take_Record reads them, after the header that
    // the view's definition asks for.
    record.Zeros(view.def.headerLength).Bytes(paddedName);
    record.Write(element.number == kNone ? kHeaderRecord : kElementRecord);
    record.PaddedText(element.description, kDescriptionSize).U16(element.number);
    record.Write(element.kind).Write(plain.source).U32(plain.colours[0]).U32(plain.colours[1]);
    record.U16(plain.lineStyle).U16(plain.lineWidth);
    view.Assign(record.View());
    // The first failed write ends the attempt. What is still missing is tried again at the next
    // load.
    if (Failed(Write_Record(file, kView))) return;
  }
}

const SchemeElement* Defined_Element(int number) {
  const auto found = state.elements.find(number);
  return found == state.elements.end() ? nullptr : &found->second;
}

// Null makes the caller treat the element as having no colour. That covers the header's number 0,
// an undefined number, and an element that follows the system.
const SchemeElement* Element_With_Own_Colours(int number) {
  const SchemeElement* element = number == kNone ? nullptr : Defined_Element(number);
  return element && element->source != kFollowsSystem ? element : nullptr;
}

// The source letter takes precedence over the stored style, which counts only for the letters not
// listed here. A line that follows the system thus has no pen, whatever style its record holds.
uint16_t Line_Style_Of(const SchemeElement& element) {
  switch (element.source) {
    case 'H': return LineAttribute::kSunken;
    case 'I': return LineAttribute::kInvisible;
    case 'R': return LineAttribute::kRaised;
    case kFollowsSystem: return LineAttribute::kNoPen;
    default: return element.lineStyle;
  }
}

}  // namespace

void Load_Color_Scheme(std::string_view name) {
  // Comes before any early return, so that a failed load leaves an empty scheme and not the
  // previous one.
  state.elements.clear();

  const FileNumber file = Program_Header().colourSchemeFile;
  if (file == 0 || Failed(Open_File_View(file, kView).error)) return;
  if (const RecordView* view = Get_View(file, kView)) {
    // The key compares whole 8-byte names, so "DEFAULT", with 7 letters, needs one byte of
    // padding.
    const std::string paddedName = ByteWriter().PaddedText(name, kNameSize).Take();
    Read_Elements(file, *view, paddedName);
    Write_Missing_Elements(file, *view, paddedName);
  }
  // Pairs with the successful open above, also when there was no view to read.
  Release_File(file);
}

Colour Scheme_Color_Value(int number, ColourVariant variant) {
  const SchemeElement* element = Element_With_Own_Colours(number);
  if (!element) return kColourUndefined;
  const Colour colour = element->colours[static_cast<size_t>(variant)];
  if (element->kind != kLine || variant == ColourVariant::Second) return colour;
  // Colour 0x0000FF with width 3 and style 1 packs to 0x130000FF. The style is the stored one, not
  // that of Line_Style_Of, because an element that follows the system has already returned above.
  return LineAttribute{colour, element->lineStyle, element->lineWidth}.Pack();
}

std::optional<Colour> Scheme_Paired_Value(int number) {
  const SchemeElement* element = Element_With_Own_Colours(number);
  if (!element || element->kind != kTwoColours) return std::nullopt;
  return element->colours[1];
}

// Looks at every defined element, including those that follow the system, so true does not mean
// that `line` was written; that takes an element of kind kLine.
bool Scheme_Line_Style(LineAttribute& line, int number, ColourVariant variant) {
  const SchemeElement* element = Defined_Element(number);
  if (element && element->kind == kLine) {
    line = {element->colours[static_cast<size_t>(variant)], Line_Style_Of(*element),
            element->lineWidth};
  }
  return element != nullptr;
}

void Load_System_Colors() {
  for (const BuiltInElement& element : kBuiltIn) {
    // Leaves no entry for the element, which Take_Record reads as undefined colours.
    if (element.text == None) continue;
    state.systemColours[element.number] = {System_Colour(element.text),
                                           System_Colour(element.back)};
  }
}

}  // namespace kiv
