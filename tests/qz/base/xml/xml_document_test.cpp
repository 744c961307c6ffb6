/*
 * Tests reading, searching and writing XML. Input in several encodings is converted to the
 * program's single-byte code page, in which text and attributes are then compared. A failed parse
 * leaves an error text and an empty document.
 */
#include "qz/base/xml/xml_document.h"

#include <gmock/gmock.h>

#include <sstream>

#include "platform/code_page.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using namespace std::string_literals;

TEST(XmlDocument, ReadsEveryEncodingIntoTheRunTimesOwn) {
  // UTF-8 without a declaration, a declared Windows-1252, and UTF-16 with a byte order mark. The s
  // suffix keeps the zero bytes in the last one.
  for (const std::string& bytes :
       {"<a>ñ€</a>"s, "<?xml version='1.0' encoding='Windows-1252'?><a>\xF1\x80</a>"s,
        "\xFF\xFE<\0a\0>\0\xF1\0\xAC\x20<\0/\0a\0>\0"s}) {
    test::Write_File("doc.xml", bytes);
    XmlDocument document;
    ASSERT_TRUE(document.Load("DOC.XML")) << document.ParseErrorText();
    EXPECT_EQ(document.Root().GetText(), "ñ€"_ansi);
  }
}

TEST(XmlDocument, SelectsAndWritesBack) {
  const std::string text = "<a><b n=\"1\"/><b n=\"año\"> x <c>&amp;</c> </b></a>"_ansi;
  std::istringstream in(text);
  XmlDocument document;
  ASSERT_TRUE(document.LoadFromStream(in));
  const XmlNode second = document.SelectSingleNode("/a/b[2]");
  EXPECT_EQ(second.GetAttribute("n"), "año"_ansi);
  EXPECT_EQ(second.GetAttribute("m"), std::nullopt);
  // Joins the text of the nested elements and trims the ends.
  EXPECT_EQ(second.GetText(), "x &");
  EXPECT_FALSE(document.SelectSingleNode("/a/["));

  std::ostringstream out;
  ASSERT_TRUE(document.WriteXml(out));
  // The blank after </c> stood alone and is lost, while those around the x survive.
  EXPECT_EQ(out.str(), "<a><b n=\"1\"/><b n=\"año\"> x <c>&amp;</c></b></a>"_ansi);
}

TEST(XmlDocument, SaysWhereADocumentIsMalformed) {
  std::string deep;
  for (int i = 0; i < 200'000; ++i) deep += "<a>";
  for (int i = 0; i < 200'000; ++i) deep += "</a>";
  const std::pair<std::string, const char*> cases[] = {
      {"<a>\n<b></a>", "Line=2, PosLine=6"}, {"<a/>\n\n<b/>", "Line=3, PosLine=2"},
      {"<a/>text", "Text outside"},          {"<a x='1' x='2'/>", "Duplicate attribute"},
      {"<!-- -->", "No root element"},       {deep, "nested too deeply"},
  };
  // In "<b></a>" column 6 is the name in the closing tag. The 200,000 nested elements must end in
  // an error, not in an exhausted stack.
  for (const auto& [text, complaint] : cases) {
    XmlDocument document;
    EXPECT_FALSE(document.LoadText(text));
    EXPECT_THAT(document.ParseErrorText(), testing::HasSubstr(complaint));
    EXPECT_FALSE(document.FirstChild());
  }
}

}  // namespace
}  // namespace kiv
