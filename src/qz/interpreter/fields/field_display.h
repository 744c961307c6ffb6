// How the value of a field item becomes the text that a form or a report shows. Any of these can
// run program code, so the caller pins the object. Failures are raised here, and leave the text
// empty or unformatted. Interpreter thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "qz/interpreter/fields/field_item.h"

namespace kiv {

struct DisplayOptions {
  bool align = true;
  // Labels, and everything in a report, go through their pictures. An entry field leaves that to
  // its edit control, unless this is set.
  bool fieldPicture = false;
};

struct FieldText {
  std::string text;       // has no padding on its right
  size_t length = 0;      // the room that it takes
  ItemDesc desc;          // of the data item; a Text for a literal
  std::string shortText;  // the first 15 characters before scaling and formatting
  bool pictured = false;  // put through a picture, whose separators it then shows
};

// In characters. Raises 3003 and answers 1 for a field without a data item.
int Field_Width(const ObjectDef& field);

// The text of the item's value operand.
FieldText Format_Value(const ObjectDef& field, const DisplayOptions& options = {});

// The same, or the literal text of an item that has no value operand.
FieldText Get_Text(const ObjectDef& field, const DisplayOptions& options = {});

// Get_Text, converted when the item or its data is in the OEM code page.
FieldText Get_Display_Text(const ObjectDef& field, const DisplayOptions& options = {});

struct FieldFormat {
  size_t width = 0;  // the room that the text takes
  bool pictured = false;
};

// Scales a value's text, puts it through the picture or aligns it, and applies the item's way of
// showing a zero.
FieldFormat Format_Field_Value(std::string& text, const ItemDesc& desc, const ObjectDef& field,
                               bool usePicture, bool align);

// A width of 0 takes the item's own, or else that of the data item.
void Align_Field_Text(std::string& text, const ItemDesc& desc, const ObjectDef& field,
                      size_t width = 0);

struct FieldPicture {
  std::string text;  // for an array of patterns, the bytes of all its elements
  bool isArray = false;
  size_t elementLength = 0;
  int elementCount = 0;
};

// The item's picture, or else the data item's. With the first, the item's separators and currency
// are installed.
std::optional<FieldPicture> Get_Picture(const ItemDesc& desc, const ObjectItem& item);

enum class InitialValueSource { InitialValue, Step };

// Converts the expression's value into `out`, which is left alone when the item has none. The
// error is not raised.
RuntimeError Eval_Item_Initial_Value(const ObjectItem& item, const ItemDesc& desc,
                                     std::span<char> out, InitialValueSource source);

}  // namespace kiv
