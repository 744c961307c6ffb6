#include "builder/styles.h"

#include "builder/program_builder.h"
#include "platform/code_page.h"

namespace kiv::builder {
namespace {

constexpr int kSchemeBothCode = 8;
constexpr int kRawCode = 9;
constexpr int kUndefinedCode = 10;
constexpr int kConditionCode = 12;
constexpr int kElseCode = 13;

constexpr uint16_t kItemHasStyle = 0x0400;       // of ObjectItem::inputFlags
constexpr uint16_t kContainerHasStyle = 0x2000;  // of ObjectContainer::flags2

constexpr int kSettingsOffset = 12;
constexpr int kKeyedHeaderLength = 8;
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

}  // namespace

Piece RawColour(const Expr& value) { return Operands{U8(kRawCode), Sized({Inline(value)})}; }

Piece SchemeColours(const Expr& element) {
  return Operands{U8(kSchemeBothCode), Sized({Inline(element)})};
}

Piece NoColour() { return U8(kUndefinedCode); }

Piece ColoursIf(const Expr& condition, const Operands& then, const Operands& otherwise) {
  return Operands{U8(kConditionCode), Sized({Inline(condition)}), then, U8(kElseCode), otherwise};
}

CodeRef Style(ProgramBuilder& program, Operands colours) {
  colours.push_back(U8(kEndOfList));
  return program.Assemble(colours);
}

ObjectHandle Coloured(const ObjectHandle& object, Operands colours) {
  const CodeRef style = Style(object.Program(), std::move(colours));
  if (object.Def().IsItem()) {
    object.Item().style = style;
    object.Item().inputFlags |= kItemHasStyle;
  } else {
    object.Container().style = style;
    object.Container().flags2 |= kContainerHasStyle;
  }
  return object;
}

ObjectHandle WithFont(const ObjectHandle& object, std::string_view format, std::string_view style) {
  auto name = [&](auto& record) {
    record.fontGroup = From_Utf8(format);
    record.fontStyle = object.Program().Assemble({Composite_Text({style})});
  };
  object.Def().IsItem() ? name(object.Item()) : name(object.Container());
  return object;
}

FileHandle StyleFile(ProgramBuilder& program, StorageKind kind) {
  const int header = kind == StorageKind::Keyed ? kKeyedHeaderLength : 0;
  const Items fields{Binary("reservado", kSettingsOffset - header),
                     Int32("alto"),
                     Int32("ancho"),
                     Int32("escape"),
                     Int32("orientacion"),
                     Int32("peso"),
                     Binary("atributos", 8),
                     Text("cara", 32),
                     Binary("ajustes", 132),
                     Text("formato", 30),
                     Text("estilo", 30)};
  return program.File(kind, "westilos", {ViewSpec{fields}}, {Key("formato", "estilo")});
}

void WriteStyle(Code& code, const FileHandle& styles, std::string_view format,
                std::string_view style, const FontSpec& font) {
  code.Set(styles["formato"], format);
  code.Set(styles["estilo"], style);
  code.Set(styles["cara"], font.face);
  code.Set(styles["alto"], font.points);
  code.Set(styles["peso"], font.bold ? kBoldWeight : kNormalWeight);
  code.Write(styles);
}

FileHandle SchemeFile(ProgramBuilder& program, StorageKind kind) {
  const Items fields{Text("esquema", 8), Text("registro", 1), Text("descripcion", 50),
                     Int16("numero"),    Text("clase", 1),    Text("origen", 1),
                     Int32("color1"),    Int32("color2"),     Int16("estilo"),
                     Int16("ancho"),     Int32("definido")};
  FileHandle file = program.File(kind, "wcolores", {ViewSpec{fields}}, {Key("esquema", "numero")});
  program.Header().colourSchemeFile = file.Number();
  return file;
}

void WriteSchemeColours(Code& code, const FileHandle& schemes, std::string_view scheme, int element,
                        int text, int back) {
  code.Write(schemes, {scheme, "E", "", element, "D", "P", text, back});
}

}  // namespace kiv::builder
