// Reports in a few lines.
//
//   auto report = Report(program, "cartera").ToGenerator("ARCHIVO_PDF");
//   report.Band(BandKind::PageTitle).Literal(1, 1, "Cartera");
//   Titled(report.Block(bonds).Field(1, 1, bonds["isin"]), "isin");
//   program.Start([&](Code& code) { ProcessObject(code, report); });
//
// Rows and columns count from 1: a band's from the last line printed, an item's from its band.
#pragma once

#include "builder/builder.h"
#include "builder/window_statements.h"

namespace kiv::builder {

enum class BandKind : uint8_t {
  Title = 3,
  PageTitle = 4,
  FirstPageTitle = 5,
  Body = 6,
  Foot = 7,
  PageFoot = 8,
  LastPageFoot = 9,
};

// Any of its procedures may be absent.
struct GroupLevel {
  Body breakTest;
  Body head;
  Body foot;
};

// A report, or a band or block of one.
class ReportHandle : public ObjectHandle {
 public:
  explicit ReportHandle(const ObjectHandle& object) : ObjectHandle(object) {}

  // Declares the output file "PRN", unless one is given.
  ReportHandle ToPrinter(std::optional<FileNumber> output = {}) const;
  ReportHandle ToGenerator(const Expr& destination) const;

  ReportHandle Band(BandKind kind, int height = 1, int width = 1) const;
  // In an HTML page its height limits the records.
  ReportHandle Block(const ViewHandle& view, int width = 1, int height = 1) const;
  // Inside those added before.
  ReportHandle GroupedBy(const GroupLevel& level) const;

  ObjectHandle Literal(int row, int column, std::string_view text) const;
  ObjectHandle Field(int row, int column, const Expr& value) const;
  ObjectHandle Control(ObjectKind kind, int row, int column) const;
};

ReportHandle Report(ProgramBuilder& program, std::string_view name);
// A band of no report, for a procedure to display.
ReportHandle LooseBand(ProgramBuilder& program, int height = 1, int width = 1);

// Only an item with a column title goes to the generator.
ObjectHandle Titled(const ObjectHandle& item, std::string_view title);
// Of the page's format. For the generator, "numerico" marks a number.
ObjectHandle Styled(const ObjectHandle& object, std::string_view style);
ObjectHandle Pictured(const ObjectHandle& item, const Expr& file);
// In an HTML page: following the item runs the body.
ObjectHandle Linked(const ObjectHandle& item, const Body& body);

// A break test that signals whenever the value differs from what it last stored in `last`.
Body WhenChanges(const Expr& value, const Expr& last);
// PRESENTAR_OBJETO
void Present(Code& code, const Piece& report);
void Present(Code& code, const Piece& report, uint32_t address, uint16_t port);

// The page engine's files, in memory. Their items go by number (docs/reports.md):
//   Write_Items(code, files.printers, {{3, "PRN"}, {6, "S"}, {7, "salida.txt"}}).
struct PrinterFiles {
  FileHandle printers;    // key: item 3
  FileHandle models;      // key: item 3
  FileHandle formats;     // key: item 3
  FileHandle styles;      // "westilos"; key: items 3 and 4
  FileHandle htmlStyles;  // "hestilos"; key: items 3 and 4
};

// They are opened at start-up.
PrinterFiles Declare_Printer_Files(ProgramBuilder& program);
// Writes a record whose other items are empty.
void Write_Items(Code& code, const FileHandle& file,
                 const std::vector<std::pair<int, Expr>>& items);

}  // namespace kiv::builder
