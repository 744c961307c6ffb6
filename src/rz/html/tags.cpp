/*
 * Builds the tags of a report's page, areas, tables and items from their attributes, styles and
 * evaluated expressions. Free_Item picks a builder by the item's kind, while Header_Cell and
 * Data_Cell serve the items in a table. A builder collects attributes in a Tag; where the object
 * has a place of its own, Placed adds font, look and position and ends the tag. Around then pairs
 * the opening with its closing tag. The text that goes between them is returned beside them, with
 * a note of how it is to be escaped.
 */
#include "rz/html/tags.h"

#include <fmt/format.h>

#include "qz/base/text.h"
#include "qz/base/text_compare.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/fields/field_item.h"
#include "qz/interpreter/fields/field_lists.h"
#include "qz/program/object_registry.h"
#include "rz/common/markup.h"
#include "rz/common/report_object.h"

namespace kiv::rz {
namespace {

using enum ReportObjectKind;

constexpr std::string_view kPathPrefix = "/kiv/";
constexpr int kFontSizeTimesPitch = 120;
constexpr int kUsualPitch = 12;
constexpr int kUsualLineWidth = 80;
constexpr int kLeftMode = 1;
constexpr int kRightMode = 2;
constexpr int kCentredMode = 3;
// In columns and in the script's vertical unit.
constexpr int kListButtonWidth = 3;
constexpr int kCaptionIndent = 3;
constexpr double kRowHeight = 1.5;
constexpr double kInputLift = 0.2;

// An opening tag.
class Tag {
 public:
  explicit Tag(std::string_view start) : text_(fmt::format("<{}", start)) {}

  template <typename... Args>
  Tag& Add(fmt::format_string<Args...> attribute, Args&&... args) {
    text_ += ' ' + fmt::format(attribute, std::forward<Args>(args)...);
    return *this;
  }

  Tag& AddText(std::string_view name, std::string_view value) {
    // Only values that come through here are escaped; what goes straight to Add must already be
    // fit for a tag.
    return Add(R"({}="{}")", name, Escape_Markup(value));
  }

  std::string Text() const { return text_ + ">\r\n"; }

 private:
  std::string text_;
};

// The style's own texts go inside the tags.
Switch Around(const std::string& opening, const TextStyle& style, std::string_view closing) {
  // The style's off text comes before the closing tag, the reverse of the opening order, so that
  // the two pairs nest. An empty closing is for elements such as INPUT, which have no end tag.
  Switch around{opening + style.around.on, style.around.off};
  if (!closing.empty()) around.off += fmt::format("{}\r\n", closing);
  return around;
}

std::string Image_Of(const ObjectDef& object) { return Eval_Expr_Text(object.attr.image).value; }

bool Is_Picture_Button(const ObjectDef& item) { return Kind_Of(item) == Button && item.attr.image; }

bool Is_Choice(const ObjectDef& item) {
  return Kind_Of(item) == CheckBox || Kind_Of(item) == RadioButton;
}

// Only numeric data can be right aligned. The item's own mode comes first: 1 and 3 rule it out and
// 2 demands it, whatever the data says. With another mode the data's left and centred display
// flags decide.
bool Is_Right_Aligned(const ObjectDef& item) {
  if (!item.attr.HasValueOperand()) return false;
  const std::optional<ItemDesc> data = Field_Data_Item(item);
  if (!data || !Has_Numeric_Class(data->type)) return false;
  const int mode = Item_Mode(item.item);
  if (mode == kLeftMode || mode == kCentredMode) return false;
  return mode == kRightMode || !data->HasDisplayFlag(kDisplayLeft | kDisplayCentred);
}

// The width from the layout wins. Without one, data takes the width of its field and a literal one
// column for each character stored, so "Total" is 5 wide.
int Width_Of(const ObjectDef& item) {
  if (item.attr.resolvedWidth > 0) return item.attr.resolvedWidth;
  if (item.attr.HasValueOperand()) return Field_Width(item);
  return static_cast<int>(item.attr.LiteralText().size());
}

CellContent Shown_Text(const ObjectDef& item) {
  return {Get_Display_Text(item).text,
          item.attr.HasValueOperand() ? Escaping::Markup : Escaping::None};
}

void Add_Font(Tag& tag, const TextStyle& style) {
  const int pitch = style.cpi.perInch > 0 ? style.cpi.perInch : kUsualPitch;
  // The division drops the remainder: 12 characters per inch give size 10, 10 give 12 and 16 give
  // 7. A pitch that is not positive was replaced by the usual one above, which also keeps the
  // divisor from being zero.
  tag.Add(R"(ft="Arial" ftsz={})", kFontSizeTimesPitch / pitch);
}

void Add_Look(Tag& tag, const ObjectDef& object, const TextStyle& style) {
  constexpr std::string_view kOptionLetters = "bui";
  for (size_t option = 0; option < kOptionLetters.size(); ++option) {
    // The letters' order must match the layout's options: option 0 writes b, 1 writes u and 2
    // writes i.
    if (style.layout.options[option]) tag.Add("{} ", kOptionLetters[option]);
  }
  if (object.IsItem() && Is_Right_Aligned(object)) tag.Add("ta=right");
  if (object.container.frameFlags != 0) tag.Add("{}", object.attr.height < 1 ? "bd=line" : "bd");
  const CodeRef& enabled = object.attr.enableCondition;
  if (enabled && Eval_Expr_Int(enabled) == 0) tag.Add("disabled");
  // A picture button is left out because its image is written elsewhere, as the source of the IMG
  // tag or as the background of its table column.
  if (object.attr.image && !Is_Picture_Button(object)) tag.AddText("bkimg", Image_Of(object));
}

void Add_Position(Tag& tag, const ObjectDef& object, int width, int indent = 0) {
  const ObjectAttr& attr = object.attr;
  const double lift = object.IsItem() && Kind_Of(object) != Literal ? kInputLift : 0;
  // Rows and columns count from 1, the script's measures from 0, and a row is 1.5 units high. A
  // field one row high in column 5 of row 3 gets xp=4.0, yp=2 * 1.5 - 0.2=2.8 and hg=1.5.
  const std::pair<std::string_view, double> measures[] = {
      {"xp", attr.resolvedColumn - 1 + indent},
      {"yp", (attr.resolvedRow - 1) * kRowHeight - lift},
      {"wd", width},
      {"hg", attr.resolvedHeight * kRowHeight}};
  tag.Add("pst=1 ");
  for (const auto& [name, value] : measures) {
    // A measure that is zero or negative is not written, so a field in row 1, whose lift brings yp
    // to -0.2, has no yp at all.
    if (value > 0) tag.Add("{}={:.1f} ", name, value);
  }
}

std::string Placed(Tag& tag, const ObjectDef& object, const TextStyle& style, int width) {
  Add_Font(tag, style);
  Add_Look(tag, object, style);
  Add_Position(tag, object, width);
  return tag.Text();
}

// What a form sends back for the element: its name, '_' and its number.
std::string Form_Name(std::string_view name) {
  // "_123" becomes "_123_123". The min keeps substr within an empty name, where starting at 1
  // would throw.
  return fmt::format("{}_{}", name, name.substr(std::min<size_t>(name.size(), 1)));
}

void Add_Link(Tag& tag, std::string_view name) { tag.Add(R"(HREF="{}{}")", kPathPrefix, name); }

void Add_Click(Tag& tag, std::string_view name) {
  // Buttons, images and table cells have no HREF of their own, so a script follows the link for
  // them.
  tag.Add(R"(onclick="window.location.href='{}{}'")", kPathPrefix, name);
}

std::string Option_Lines(const ObjectDef& field, std::string_view current) {
  struct Option {
    std::string value;
    std::string shown;
  };
  std::vector<Option> options;
  // A file of options that cannot be read to its end gives a short list, which is raised.
  Raise_Runtime_Error(
      For_Each_Option(field.item.options, [&](OptionPart part, const ValueView& value) {
        const std::string text(Trim(Display_Text(value)));
        // A value serves as its own label until a description replaces it; a description that
        // comes before the first value has no option to go to and is dropped.
        if (part == OptionPart::Value) options.push_back({text, text});
        if (part == OptionPart::Description && !options.empty()) options.back().shown = text;
        return true;
      }));
  // Neighbours whose values differ at most in case are merged and the first one stays, with its
  // label: A, a, B becomes A, B.
  const auto repeats = std::ranges::unique(options, Equal_No_Case, &Option::value);
  options.erase(repeats.begin(), repeats.end());

  std::string lines;
  for (const auto& [value, shown] : options) {
    lines += fmt::format("<OPTION value=\"{}\"{}>{}</OPTION> \r\n\t", Escape_Markup(value),
                         value == current ? " SELECTED" : "", Escape_Markup(shown));
  }
  return lines;
}

CellContent Literal_Item(const ObjectDef& item, const TextStyle& style, std::string_view name) {
  CellContent cell = Shown_Text(item);
  Tag tag(item.item.link ? "A qx" : "SPAN qx");
  if (item.item.link) Add_Link(tag, name);
  // HtmlPage registers a literal only if it has a link or the activation key, the same conditions
  // that are tested here, so the name is not empty where it is used.
  if (Has_Key_Entry(kActivationEvent, item.item.keys)) tag.AddText("name", Form_Name(name));
  cell.around =
      Around(Placed(tag, item, style, Width_Of(item)), style, item.item.link ? "</A>" : "</SPAN>");
  return cell;
}

CellContent Field_Item(const ObjectDef& item, const TextStyle& style, std::string_view name) {
  // Trimmed as the options' values are, so that the padding of a field does not keep it from
  // matching its option.
  const std::string value(Trim(Shown_Text(item).text));
  if (item.item.options) {
    Tag list("SELECT qx");
    list.AddText("name", Form_Name(name));
    const std::string opening = Placed(list, item, style, Width_Of(item) + kListButtonWidth);
    // The cell's text stays empty, since the value is already in the list as the selected option;
    // for a plain input it is in the value attribute.
    return {.around = Around(opening + Option_Lines(item, value), style, "</SELECT>")};
  }
  Tag input("INPUT qx");
  input.AddText("value", value).AddText("type", "text").AddText("name", Form_Name(name));
  return {.around = Around(Placed(input, item, style, Width_Of(item)), style, {})};
}

// A button without a link submits the form.
CellContent Button_Item(const ObjectDef& item, const TextStyle& style, std::string_view name) {
  const bool isPicture = Is_Picture_Button(item);
  Tag tag(isPicture ? "IMG qx" : "INPUT qx");
  tag.AddText(isPicture ? "alt" : "value", Shown_Text(item).text);
  tag.AddText("type", item.item.link ? "button" : "submit");
  if (item.item.link) Add_Click(tag, name);
  tag.AddText("name", Form_Name(name));
  if (isPicture) tag.AddText("src", Image_Of(item));
  return {.around = Around(Placed(tag, item, style, Width_Of(item)), style, {})};
}

CellContent Choice_Item(const ObjectDef& item, const TextStyle& style, std::string_view name,
                        int radioGroup) {
  CellContent cell = Shown_Text(item);
  const bool isRadio = Kind_Of(item) == RadioButton;
  Tag box("INPUT qx");
  box.AddText("value", isRadio ? name : cell.text).AddText("type", isRadio ? "radio" : "checkbox");
  if (Eval_Expr_Int(item.item.checkCondition) != 0) box.Add("checked");
  // Radio buttons of one group share a name, which makes the browser allow one choice among them,
  // and the value sent back is the chosen element's name. A check box goes by its own name and
  // sends its caption.
  box.AddText("name", isRadio ? fmt::format("rb_{}", radioGroup) : Form_Name(name));
  Tag caption("SPAN qx");
  Add_Font(caption, style);
  Add_Position(caption, item, Width_Of(item), kCaptionIndent);
  // The box is placed with width 0, which leaves out its wd. The caption's SPAN opens last, so the
  // cell's text falls inside it, 3 columns to the right of the box.
  cell.around = Around(Placed(box, item, style, 0) + caption.Text(), style, "</SPAN>\r\n<BR>");
  return cell;
}

std::string Column_Tags(const ObjectDef& block) {
  std::vector<ObjectPtr> columns = Child_Defs(block);
  std::erase_if(columns, [](const ObjectPtr& child) { return !child->IsItem(); });
  const int lineWidth =
      block.container.lineWidth != 0 ? block.container.lineWidth : kUsualLineWidth;
  std::string tags;
  for (size_t i = 0; i < columns.size(); ++i) {
    const ObjectDef& column = *columns[i];
    Tag tag("COL");
    if (i + 1 < columns.size()) {
      // A column reaches to the start of the next: from column 1 to 21 on a line of 80 it gets 100
      // * 20 / 80 = 25.00%. The last has no neighbour to measure to and gets no width.
      const int gap = columns[i + 1]->attr.column - column.attr.column;
      tag.Add("width={:.2f}%", 100.0 * gap / lineWidth);
    }
    if (Is_Picture_Button(column)) tag.Add("qx").AddText("bkimg", Image_Of(column));
    if (Is_Right_Aligned(column)) tag.Add("align=right");
    tags += tag.Text();
  }
  return tags;
}

}  // namespace

std::string Page_Opening(const ObjectDef& report, const TextStyle& style, std::string_view name) {
  Tag body("BODY qx");
  Add_Font(body, style);
  if (report.attr.image) body.AddText("bkimg", Image_Of(report));
  body.AddText("onLoad", "PutElementStyle();");
  Tag form("FORM qx");
  // The action holds the page's own number, so a submitted form names the page as its element. The
  // form and the centred block stay open here until HtmlPage::Close ends them.
  form.AddText("method", "GET ").Add(R"(action="{}{}")", kPathPrefix, name);
  return "<HTML>\r\n<HEAD>\r\n<SCRIPT LANGUAGE=\"JavaScript\" src=\"/scripts/styleobj.js\">\r\n"
         "    </SCRIPT>\r\n</HEAD>\r\n" +
         body.Text() + "<CENTER>\r\n" + form.Text();
}

Switch Area_Tags(const ObjectDef& area, const TextStyle& style) {
  Tag tag("SPAN qx");
  return Around(Placed(tag, area, style, area.attr.resolvedWidth), style, "</SPAN>");
}

Switch Table_Tags(const ObjectDef& block, const TextStyle& style) {
  Tag tag("TABLE qx");
  tag.Add("BORDER bdcoll bd=table");
  const std::string opening = Placed(tag, block, style, block.attr.resolvedWidth);
  // The COL tags have to follow the TABLE tag directly, ahead of any row.
  return Around(opening + Column_Tags(block), style, "</TABLE>");
}

CellContent Header_Cell(const ObjectDef& item, const TextStyle& style) {
  std::string title = Column_Title(item);
  // Blanks as wide as the item stand in for a missing title.
  if (title.empty()) title.assign(Width_Of(item), ' ');
  Tag tag("TH qx");
  if (Is_Picture_Button(item)) tag.AddText("bkimg", "");
  Add_Look(tag, item, style);
  tag.Add("bd=table");
  return {title, Escaping::Markup, Around(tag.Text(), style, "</TH>")};
}

CellContent Data_Cell(const ObjectDef& item, const TextStyle& style, std::string_view name) {
  CellContent cell = Shown_Text(item);
  Tag tag("TD");
  const bool isButton = Kind_Of(item) == Button;
  if (isButton && item.item.link) Add_Click(tag.Add("qx"), name);
  Add_Look(tag, item, style);
  // A linked button makes the whole cell clickable, while another linked item gets an anchor
  // inside its cell, which must be closed before the cell.
  if (isButton || !item.item.link) {
    cell.around = Around(tag.Text(), style, "</TD>");
    return cell;
  }
  Tag anchor("A qx");
  Add_Link(anchor, name);
  cell.around = Around(tag.Text() + anchor.Text(), style, "</A>\r\n</TD>");
  return cell;
}

CellContent Free_Item(const ObjectDef& item, const TextStyle& style, std::string_view name,
                      int radioGroup) {
  if (Is_Choice(item)) return Choice_Item(item, style, name, radioGroup);
  if (Kind_Of(item) == Button) return Button_Item(item, style, name);
  if (Kind_Of(item) == Field) return Field_Item(item, style, name);
  // Whatever is not a choice, a button or a field ends up here, so a new kind needs its own test
  // above.
  return Literal_Item(item, style, name);
}

}  // namespace kiv::rz
