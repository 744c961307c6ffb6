// Reading XML in the terms of the DOM. Texts come out in Windows-1252. Comments, processing
// instructions and CDATA sections are nodes; text that is all blank is not. No DTD is read, so
// nothing outside the document is ever fetched.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

enum class XmlNodeType {
  Element = 1,
  Text = 3,
  CData = 4,
  Instruction = 7,
  Comment = 8,
  Document = 9
};

struct XmlAttribute {
  std::string name;
  std::string value;
};

// Cheap to copy, and good until its document is loaded again or destroyed. A node that is not there
// is false, and has no name, text, attribute or neighbour.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node node) : node_(node) {}

  explicit operator bool() const { return !node_.empty(); }

  XmlNode FirstChild() const { return XmlNode(node_.first_child()); }
  XmlNode NextSibling() const { return XmlNode(node_.next_sibling()); }

  XmlNodeType NodeType() const;
  // "#text", "#comment" and "#cdata-section" for those.
  std::string GetName() const;
  // The text of all that is in it, without white space at either end.
  std::string GetText() const;
  // As it stands; empty for an element.
  std::string GetValue() const;

  std::vector<XmlAttribute> Attributes() const;
  std::optional<std::string> GetAttribute(std::string_view name) const;

 private:
  pugi::xml_node node_;
};

class XmlDocument {
 public:
  static constexpr int kMaxDepth = 5000;

  // All three leave the document empty when they answer false.

  // A file, by program path, in UTF-8, UTF-16 or the Western code page that it declares.
  bool Load(std::string_view path);
  // A Windows-1252 text, whatever it declares.
  bool LoadText(std::string_view text);
  bool LoadFromStream(std::istream& stream);

  // Why the last load failed, and where.
  std::string ParseErrorText() const;

  XmlNode FirstChild() const { return XmlNode(document_.first_child()); }
  XmlNode Root() const { return XmlNode(document_.document_element()); }
  XmlNode SelectSingleNode(std::string_view xpath) const;

  // In Windows-1252. False for an empty document.
  bool WriteXml(std::ostream& stream) const;

 private:
  struct ParseError {
    size_t line = 0;
    size_t column = 0;
    std::string reason;
  };

  bool Parse(std::string_view bytes, pugi::xml_encoding encoding);
  bool Refuse(std::string_view bytes, std::ptrdiff_t offset, std::string_view reason);

  pugi::xml_document document_;
  ParseError error_;
};

}  // namespace kiv
