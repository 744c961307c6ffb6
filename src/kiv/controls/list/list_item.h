// One entry of a field's list, and the markup by which its text names an image and columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// From "#IMG(name, ANCHO=20, CENTRO)".
struct ListImage {
  enum class Alignment { Left, Centre, Right };

  std::string name;
  std::optional<int> width;  // else the picture's own
  std::optional<int> height;
  Alignment alignment = Alignment::Left;
  int textOffset = 0;  // downwards
  bool fill = false;
  bool withoutText = false;  // in the edit
};

struct ListItem {
  std::string value;
  std::optional<std::string> displayText;
  std::optional<std::string> storedValue;
  bool unique = false;  // it gives way to an equal entry that came before it

  // Set by ListValues.
  std::optional<ListImage> image;
  std::vector<std::string> columns;  // none for a text without separators
  int row = 0;

  const std::string& DisplayText() const { return displayText ? *displayText : value; }
  // What choosing the entry puts into the data item.
  const std::string& StoredText() const { return storedValue ? *storedValue : value; }
};

struct MarkedUpText {
  std::string text;  // without the image, and with blanks between the columns
  std::optional<ListImage> image;
  std::vector<std::string> columns;
};

// Columns are parted by tabs or backspaces.
MarkedUpText Read_List_Markup(std::string_view text);

}  // namespace kiv
