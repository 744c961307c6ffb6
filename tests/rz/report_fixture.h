// A program with a file of trades, and the files of the page engine.
#pragma once

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "builder/forms.h"
#include "builder/reports.h"
#include "support/programs/run.h"

namespace kiv::builder {

class ReportFixture : public testing::Test {
 protected:
  ReportFixture() { trades.OpenAtStart(); }

  // Numbered from 1, two to a book and four to a desk.
  void WriteTrades(int count) {
    const Expr n = program.Variable(Int32("n"));
    program.Start([&](Code& code) {
      code.For(n, 0, count - 1, [&] {
        // A second run of the program finds them there.
        code.Write(trades, {n + 1, (n - n % 4) / 4 + 1, (n - n % 2) / 2 + 1, "bono"}, [] {});
      });
    });
  }

  void Write(const FileHandle& file, const std::vector<std::pair<int, Expr>>& items) {
    program.Start([&](Code& code) { Write_Items(code, file, items); });
  }

  void Process(const ObjectHandle& report) {
    program.Start([&](Code& code) { ProcessObject(code, report); });
  }

  // A procedure that displays the text and the value on a line of their own.
  Body Line(std::string_view text, const Expr& value) {
    const ReportHandle band = LooseBand(program);
    band.Literal(1, 1, text);
    Titled(band.Field(1, 3, value), text);
    return [band](Code& code) { Display(code, band); };
  }

  // Heads are "M" and "L", feet "m" and "l" with the group's last trade.
  void GroupByDeskAndBook(const ReportHandle& block) {
    block.GroupedBy({WhenChanges(trades["mesa"], program.Variable(Int16("ultima"))),
                     Line("M", trades["mesa"]), Line("m", trades["numero"])});
    const Expr book = program.Variable(Int16("ultimo"));
    const Body bookHead = Line("L", trades["libro"]);
    block.GroupedBy({WhenChanges(trades["libro"], book),
                     [&](Code& code) {
                       code.Set(book, trades["libro"]);
                       bookHead(code);
                     },
                     Line("l", trades["numero"])});
  }

  ProgramBuilder program;
  FileHandle trades = program.KeyedFile("cruces",
                                        {UnsignedDecimal("numero", 3), UnsignedDecimal("mesa", 3),
                                         UnsignedDecimal("libro", 3), Text("nombre", 8)},
                                        Key("numero"));
  PrinterFiles files = Declare_Printer_Files(program);
  test::Installation installation;
};

}  // namespace kiv::builder
