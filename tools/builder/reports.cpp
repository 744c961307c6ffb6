#include "builder/reports.h"

#include "builder/styles.h"

namespace kiv::builder {
namespace {

constexpr uint16_t kToGenerator = 0x0001;   // of ObjectContainer::flags0
constexpr uint16_t kRecordBlock = 0x0020;   // of ObjectContainer::flags0
constexpr uint16_t kPictureField = 0x0010;  // of ObjectAttr::lookFlags
constexpr uint16_t kActivationEvent = 511;
constexpr Phase kBreakTestPhase{16};
constexpr Phase kGroupHeadPhase{17};
constexpr Phase kGroupFootPhase{18};
constexpr int kTextLength = 150;
constexpr int kNameLength = 31;

ReportHandle New_Area(ProgramBuilder& program, ObjectKind kind, int height, int width) {
  const ObjectHandle area =
      program.Object({}, ObjectClass::Container, kind).At(1, 1, height, width);
  area.Container();
  return ReportHandle(area);
}

// One letter for each item: 'k' a part of the key, 't' a text, 'i' an integer, 'd' a real number.
FileHandle Numbered_File(ProgramBuilder& program, std::string_view name,
                         const std::string& layout) {
  Items items;
  KeySpec key;
  for (const char letter : layout) {
    const std::string item = "item" + std::to_string(items.size() + 1);
    if (letter == 'k') key.segments.emplace_back(item);
    if (letter == 'i') items.push_back(Int16(item));
    if (letter == 'd') items.push_back(Double(item));
    if (letter == 'k' || letter == 't') {
      items.push_back(Text(item, letter == 'k' ? kNameLength : kTextLength));
    }
  }
  FileHandle file = program.MemoryFile(name, items, key);
  file.OpenAtStart();
  return file;
}

std::string Times(int count, std::string_view letters) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += letters;
  return repeated;
}

}  // namespace

ReportHandle ReportHandle::ToPrinter(std::optional<FileNumber> output) const {
  if (!output) output = Program().SequentialFile("PRN", {Text("linea", 1)}).Number();
  Container().outputCount = 1;
  Container().output = Program().Assemble({U16(*output)});
  return *this;
}

ReportHandle ReportHandle::ToGenerator(const Expr& destination) const {
  Container().flags0 |= kToGenerator;
  Container().outputCount = 1;
  Container().output = Program().Expression(destination);
  return *this;
}

ReportHandle ReportHandle::Band(BandKind kind, int height, int width) const {
  const ReportHandle band = New_Area(Program(), static_cast<ObjectKind>(kind), height, width);
  Add(band);
  return band;
}

ReportHandle ReportHandle::Block(const ViewHandle& view, int width, int height) const {
  const ReportHandle block = New_Area(Program(), ObjectKind::Block, height, width);
  block.BoundTo(view).Container().flags0 |= kRecordBlock;
  block.Container().rowsPerRecord = 1;
  Add(block);
  return block;
}

ReportHandle ReportHandle::GroupedBy(const GroupLevel& level) const {
  const ObjectHandle object = Program().Object({}, ObjectClass::Container);
  if (level.breakTest) object.On(kBreakTestPhase, level.breakTest);
  if (level.head) object.On(kGroupHeadPhase, level.head);
  if (level.foot) object.On(kGroupFootPhase, level.foot);
  Container().levels.push_back(object.Id());
  return *this;
}

ObjectHandle ReportHandle::Control(ObjectKind kind, int row, int column) const {
  const ObjectHandle item = Program().Object({}, ObjectClass::Item, kind).At(row, column);
  item.Item();
  Add(item);
  return item;
}

ObjectHandle ReportHandle::Literal(int row, int column, std::string_view text) const {
  return Control(ObjectKind::Literal, row, column).Says(text);
}

ObjectHandle ReportHandle::Field(int row, int column, const Expr& value) const {
  return Control(ObjectKind::Field, row, column).Shows(value);
}

ReportHandle Report(ProgramBuilder& program, std::string_view name) {
  const ObjectHandle report = program.Object(name, ObjectClass::Container, ObjectKind::Report);
  report.At(1, 1).Container();
  return ReportHandle(report);
}

ReportHandle LooseBand(ProgramBuilder& program, int height, int width) {
  return New_Area(program, static_cast<ObjectKind>(BandKind::Body), height, width);
}

ObjectHandle Titled(const ObjectHandle& item, std::string_view title) {
  item.Item().columnTitle = item.Program().Assemble({title, U8(kEndOfOperands)});
  return item;
}

ObjectHandle Styled(const ObjectHandle& object, std::string_view style) {
  return WithFont(object, {}, style);
}

ObjectHandle Pictured(const ObjectHandle& item, const Expr& file) {
  item.Attr().lookFlags |= kPictureField;
  item.Attr().image = item.Program().Expression(file);
  return item;
}

ObjectHandle Linked(const ObjectHandle& item, const Body& body) {
  item.Item().link = item.Program().Expression(1);
  return item.OnKey(kActivationEvent, body);
}

Body WhenChanges(const Expr& value, const Expr& last) {
  return [=](Code& code) {
    code.If(value != last, [&] {
      code.Set(last, value);
      code.Emit(Opcode::Break);
    });
  };
}

void Present(Code& code, const Piece& report) { code.Emit(Opcode::PresentObject, {report, U8(0)}); }

void Present(Code& code, const Piece& report, uint32_t address, uint16_t port) {
  code.Emit(Opcode::PresentObject, {report, U8(1), U32(address), U16(port)});
}

PrinterFiles Declare_Printer_Files(ProgramBuilder& program) {
  const std::string layout = Times(7, "i") + Times(10, "t");
  PrinterFiles files{Numbered_File(program, "impresoras", "iikitttt"),
                     Numbered_File(program, "modelos",
                                   "iik" + Times(12, "t") + Times(6, "tti") + Times(5, "ttii")),
                     Numbered_File(program, "formatos", "iikdd" + layout),
                     Numbered_File(program, "westilos", "iikk" + Times(16, "i") + layout),
                     Numbered_File(program, "hestilos", "iikk" + layout + Times(12, "t"))};
  program.Header().printerFile = files.printers.Number();
  program.Header().printerModelFile = files.models.Number();
  program.Header().pageFormatFile = files.formats.Number();
  return files;
}

void Write_Items(Code& code, const FileHandle& file,
                 const std::vector<std::pair<int, Expr>>& items) {
  const std::vector<ItemDesc>& fields = file.Storage().views.front().fields;
  for (size_t number = 1; number <= fields.size(); ++number) {
    code.Set(file.Field(number), fields[number - 1].type == ValueType::Text ? Expr("") : Expr(0));
  }
  for (const auto& [number, value] : items) code.Set(file.Field(number), value);
  code.Write(file);
}

}  // namespace kiv::builder
