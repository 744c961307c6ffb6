/*
 * Loads XML into a pugixml tree, more strictly than the parser does alone, and hands out nodes
 * that point into that tree. Whatever bytes a load obtains go through Parse, which parses them,
 * walks the result for flaws and checks for a root; a refusal records the place and empties the
 * document. The tree holds UTF-8, so queries are converted on the way in, and names, values and
 * written XML on the way out.
 */
#include "qz/base/xml/xml_document.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// As a fragment, so that text outside the root is kept and can be refused.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

// Looks no further than the first '>'. A file in UTF-16 or with a byte order mark does not start
// with these five bytes, and so is left to the parser's own detection.
bool Declares_Western_Code_Page(std::string_view bytes) {
  if (!bytes.starts_with("<?xml")) return false;
  const std::string declaration = Lower_Copy(Copy_Until_Char(bytes, '>'));
  return std::ranges::any_of(
      std::array{"windows-1252", "cp1252", "iso-8859-1", "latin1"},
      [&](const char* name) { return declaration.find(name) != declaration.npos; });
}

bool Holds_Text(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

struct TextCollector : pugi::xml_tree_walker {
  bool for_each(pugi::xml_node& node) override {
    if (Holds_Text(node)) text += node.value();
    return true;
  }

  std::string text;
};

// Finds what the parser lets pass although it is not well formed, or cannot be walked safely.
struct FlawFinder : pugi::xml_tree_walker {
  // False ends the walk, so place and flaw stay those of the first flaw.
  bool for_each(pugi::xml_node& node) override {
    place = node;
    flaw = FlawOf(node);
    return flaw.empty();
  }

  std::string_view FlawOf(pugi::xml_node node) {
    if (depth() == 0 && Holds_Text(node)) return "Text outside the root element";
    if (node.type() != pugi::node_element) return {};
    if (depth() == 0 && ++roots > 1) return "More than one root element";
    // The root is at depth 0, so 5000 levels pass and an element on level 5001 is refused.
    if (depth() >= XmlDocument::kMaxDepth) return "Elements are nested too deeply";
    std::set<std::string_view> names;
    for (const pugi::xml_attribute attribute : node.attributes()) {
      // Names are compared as written, prefix included: a:x and b:x may stand together.
      if (!names.insert(attribute.name()).second) return "Duplicate attribute";
    }
    return {};
  }

  int roots = 0;
  pugi::xml_node place;
  std::string_view flaw;
};

}  // namespace

XmlNodeType XmlNode::NodeType() const {
  switch (node_.type()) {
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_pi: return XmlNodeType::Instruction;
    case pugi::node_comment: return XmlNodeType::Comment;
    // A node that is not there also lands here, so test the node itself first.
    default: return XmlNodeType::Document;
  }
}

std::string XmlNode::GetName() const {
  switch (NodeType()) {
    case XmlNodeType::Text: return "#text";
    case XmlNodeType::CData: return "#cdata-section";
    case XmlNodeType::Comment: return "#comment";
    default: return From_Utf8(node_.name());
  }
}

std::string XmlNode::GetText() const {
  if (NodeType() == XmlNodeType::CData) return GetValue();
  TextCollector collector;
  // The walk visits only what is below the node, so its own value goes in first.
  collector.text = node_.value();
  pugi::xml_node(node_).traverse(collector);
  return From_Utf8(Trim_White(collector.text));
}

std::string XmlNode::GetValue() const { return From_Utf8(node_.value()); }

std::vector<XmlAttribute> XmlNode::Attributes() const {
  std::vector<XmlAttribute> attributes;
  for (const pugi::xml_attribute attribute : node_.attributes()) {
    attributes.push_back({From_Utf8(attribute.name()), From_Utf8(attribute.value())});
  }
  return attributes;
}

std::optional<std::string> XmlNode::GetAttribute(std::string_view name) const {
  const pugi::xml_attribute attribute = node_.attribute(To_Utf8(name).c_str());
  // An attribute that is there but empty gives an empty text, not nothing.
  if (!attribute) return std::nullopt;
  return From_Utf8(attribute.value());
}

bool XmlDocument::Load(std::string_view path) {
  const std::optional<std::string> bytes = Read_Whole_File(Native_Path(path));
  if (!bytes) {
    document_.reset();
    error_ = {.reason = "The file could not be read"};
    return false;
  }
  return Declares_Western_Code_Page(*bytes) ? LoadText(*bytes) : Parse(*bytes, pugi::encoding_auto);
}

bool XmlDocument::LoadText(std::string_view text) {
  // Naming the encoding keeps the parser from heeding a declaration that still says windows-1252.
  return Parse(To_Utf8(text), pugi::encoding_utf8);
}

bool XmlDocument::LoadFromStream(std::istream& stream) {
  return LoadText(std::string(std::istreambuf_iterator<char>(stream), {}));
}

bool XmlDocument::Parse(std::string_view bytes, pugi::xml_encoding encoding) {
  const pugi::xml_parse_result result =
      document_.load_buffer(bytes.data(), bytes.size(), kParseOptions, encoding);
  if (!result) return Refuse(bytes, result.offset, result.description());
  FlawFinder finder;
  if (!document_.traverse(finder)) return Refuse(bytes, finder.place.offset_debug(), finder.flaw);
  if (finder.roots == 0) return Refuse(bytes, std::ssize(bytes), "No root element");
  error_ = {};
  return true;
}

bool XmlDocument::Refuse(std::string_view bytes, std::ptrdiff_t offset, std::string_view reason) {
  // A negative offset counts as the start. Line and column count from 1: after "ab\n" and two
  // spaces they are 2 and 3. The conversion below makes a two-byte letter one column.
  const std::string_view before = bytes.substr(0, std::max<std::ptrdiff_t>(offset, 0));
  error_ = {.line = static_cast<size_t>(std::ranges::count(before, '\n')) + 1,
            .column = From_Utf8(before.substr(before.rfind('\n') + 1)).size() + 1,
            .reason = std::string(reason)};
  document_.reset();
  return false;
}

std::string XmlDocument::ParseErrorText() const {
  return fmt::format("Could not load the xml file. Error: Line={}, PosLine={}, Description= {}",
                     error_.line, error_.column, error_.reason);
}

XmlNode XmlDocument::SelectSingleNode(std::string_view xpath) const {
  try {
    // A match on an attribute gives no node, and a faulty expression answers the same as no match.
    return XmlNode(document_.select_node(To_Utf8(xpath).c_str()).node());
  } catch (const pugi::xpath_exception&) {
    return {};
  }
}

bool XmlDocument::WriteXml(std::ostream& stream) const {
  if (!Root()) return false;
  // Written to memory first, because the stream is to get the text converted. Without the flags
  // pugixml would indent it and add a declaration.
  std::ostringstream utf8;
  document_.save(utf8, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return static_cast<bool>(stream << From_Utf8(utf8.str()));
}

}  // namespace kiv
