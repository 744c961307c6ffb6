// Colours and fonts: style codes, and the two files in which a program keeps its look.
#pragma once

#include "builder/files.h"
#include "builder/objects.h"

namespace kiv::builder {

constexpr int RgbValue(int red, int green, int blue) { return red | green << 8 | blue << 16; }

// Pieces of a style code.
Piece RawColour(const Expr& value);
Piece SchemeColours(const Expr& element);  // its text and its background
Piece NoColour();                          // the control keeps the one it would have
Piece ColoursIf(const Expr& condition, const Operands& then, const Operands& otherwise);

// The colours in the order in which the control asks for them, mostly the text's first.
CodeRef Style(ProgramBuilder& program, Operands colours);
// Gives an item or a container that style.
ObjectHandle Coloured(const ObjectHandle& object, Operands colours);

ObjectHandle WithFont(const ObjectHandle& object, std::string_view format, std::string_view style);

// "westilos"
FileHandle StyleFile(ProgramBuilder& program, StorageKind kind = StorageKind::Keyed);

struct FontSpec {
  std::string face = "Arial";
  int points = 8;
  bool bold = false;
};

// The file must be open.
void WriteStyle(Code& code, const FileHandle& styles, std::string_view format,
                std::string_view style, const FontSpec& font);

// Declares it and names it in the program's header. Its fields are esquema, registro, descripcion,
// numero, clase, origen, color1, color2, estilo, ancho and definido.
FileHandle SchemeFile(ProgramBuilder& program, StorageKind kind = StorageKind::Keyed);

// The file must be open.
void WriteSchemeColours(Code& code, const FileHandle& schemes, std::string_view scheme, int element,
                        int text, int back);

}  // namespace kiv::builder
