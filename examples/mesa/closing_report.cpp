// The end-of-day report. It supplies the figures; reportes/cierre.fr3 lays them out.
#include "builder/builtins.h"
#include "builder/reports.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr int kWidth = 100;

// The variables of the report's own columns and totals.
struct Figures {
  // Price less previous close for the bond being printed; overwritten at each row.
  Expr change;
  Expr currentYield;
  Expr count;
  // A bond whose price has not moved counts in neither risen nor fallen, so the two may add up to
  // less than count.
  Expr risen;
  Expr fallen;
  Expr yieldSum;
};

void Add_Title(ProgramBuilder& program, const ReportHandle& report, const Figures& figures) {
  const Expr today = program.Variable(Date("hoy").Picture("DD/MM/YYYY"));
  const ObjectHandle date =
      Titled(report.Band(BandKind::Title, 1, kWidth).Field(1, 1, today), "fecha");
  // The totals are cleared with the title, ahead of the first bond. Without this a second report
  // in the same run would add its bonds to those of the first.
  Before(date, Phase::Display, [&](Code& code) {
    code.Set(today, Builtin(Fn::FechaSistema));
    for (const Expr& total : {figures.count, figures.risen, figures.fallen, figures.yieldSum}) {
      code.Set(total, 0);
    }
  });
}

void Add_Bonds(const FileHandle& bonds, const ReportHandle& report, const Figures& figures) {
  const ReportHandle block = report.Block(bonds, kWidth);
  // The row's figures are worked out before its first field is shown, because the fields at
  // columns 82 and 92 print them. Moved to a later field, they could lag a row behind. For a
  // coupon of 4.70 at 99.215 the yield is 4.737, stored as 4.74; cut, it would be 4.73.
  Before(Titled(block.Field(1, 1, bonds["codigo"]), "codigo"), Phase::Display, [&](Code& code) {
    code.Set(figures.change, bonds["precio"] - bonds["cierre"]);
    // A stored number is cut to its decimals unless it is rounded.
    code.Set(figures.currentYield,
             Builtin(Fn::Redondear, {2, bonds["cupon"] * 100 / bonds["precio"]}));
    // Adds the rounded yield, so the average agrees with the column as printed.
    code.Set(figures.yieldSum, figures.yieldSum + figures.currentYield);
    code.Increment(figures.count);
    // With the moves that "cierre" applies, three bonds rise and two fall.
    code.If(figures.change > 0, [&] { code.Increment(figures.risen); });
    code.If(figures.change < 0, [&] { code.Increment(figures.fallen); });
  });
  Titled(block.Field(1, 11, bonds["nombre"]), "nombre");
  Titled(block.Field(1, 42, bonds["vence"]), "vence");
  Titled(block.Field(1, 54, bonds["cupon"]), "cupon");
  Titled(block.Field(1, 62, bonds["cierre"]), "anterior");
  Titled(block.Field(1, 72, bonds["precio"]), "precio");
  Titled(block.Field(1, 82, figures.change), "variacion");
  Titled(block.Field(1, 92, figures.currentYield), "rendimiento");
}

// The day's trades, after the prices.
void Add_Trades(const FileHandle& trades, const ReportHandle& report) {
  const ReportHandle block = report.Block(trades, kWidth);
  Titled(block.Field(1, 1, trades["numero"]), "numero");
  Titled(block.Field(1, 8, trades["fecha"]), "fecha");
  Titled(block.Field(1, 20, trades["bono"]), "bono");
  Titled(block.Field(1, 30, trades["lado"]), "lado");
  // The picture of a nominal is 15 characters wide, so from column 33 it ends at 47, clear of the
  // price at 50.
  Titled(block.Field(1, 33, trades["nominal"]), "nominal");
  Titled(block.Field(1, 50, trades["precio"]), "precio");
  Titled(block.Field(1, 60, trades["tir"]), "tir");
  Titled(block.Field(1, 70, trades["cliente"]), "cliente");
}

void Add_Summary(ProgramBuilder& program, const ReportHandle& report, const Figures& figures) {
  const Expr average = program.Variable(Decimal("rendimiento_medio", 2, 2));
  // The totals are complete only once the last bond has been printed, hence a foot on the last
  // page.
  const ReportHandle summary = report.Band(BandKind::LastPageFoot, 4, kWidth);
  Titled(summary.Field(1, 1, figures.count), "instrumentos");
  Titled(summary.Field(2, 1, figures.risen), "alzas");
  Titled(summary.Field(3, 1, figures.fallen), "bajas");
  // Divides by the count of bonds printed, which must not be zero; Open_Desk writes five. At their
  // opening prices the yields add up to 21.89, and a fifth of that, 4.378, is shown as 4.38.
  Before(Titled(summary.Field(4, 1, average), "rendimiento"), Phase::Display, [&](Code& code) {
    code.Set(average, Builtin(Fn::Redondear, {2, figures.yieldSum / figures.count}));
  });
}

}  // namespace

ObjectHandle Closing_Report(Desk& desk, const Expr& destination) {
  ProgramBuilder& program = desk.program;
  // One set of variables is shared by the title, which clears them, the bond rows, which fill
  // them, and the summary, which reads them.
  const Figures figures{
      // A fall carries its sign against its figures.
      .change = program.Variable(Decimal("variacion", 3, 3).Picture("-990.000")),
      .currentYield = program.Variable(Decimal("rendimiento", 2, 2)),
      .count = program.Variable(Decimal("instrumentos", 5)),
      .risen = program.Variable(Decimal("alzas", 5).DisplayFlags(kDisplayZeroPlaceholder)),
      .fallen = program.Variable(Decimal("bajas", 5).DisplayFlags(kDisplayZeroPlaceholder)),
      .yieldSum = program.Variable(Decimal("suma_rendimientos", 5, 2))};
  const ReportHandle report = Report(program, "cierre").ToGenerator(destination);
  Add_Title(program, report, figures);
  Add_Bonds(desk.bonds, report, figures);
  Add_Trades(desk.trades, report);
  Add_Summary(program, report, figures);
  return report;
}

}  // namespace kiv::builder
