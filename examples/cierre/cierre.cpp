// "cierre", the bond desk's end of day. It has no windows: it moves the prices to their close and
// exports the closing report, which also lists the day's trades, as a PDF.
#include "builder/window_statements.h"
#include "desk.h"

int main(int argc, char** argv) {
  using namespace kiv::builder;
  constexpr std::array<double, kBonds.size()> kMovesOfTheDay{0.135, -0.220, 0.045, 0.310, -0.085};
  ProgramBuilder program("cierre");
  Desk desk = Open_Desk(program);
  const ObjectHandle report = Closing_Report(
      desk, R"(ARCHIVO_PDF;MODO=silencioso;DIRECTORIO=..\datos\hoy\reportes\exportaciones\)");
  program.Start([&](Code& code) {
    code.Open(desk.trades);
    for (size_t i = 0; i < kBonds.size(); ++i) {
      code.Read(desk.bonds, desk.bonds.Key().Equal({kBonds[i].code}));
      code.Set(desk.bonds["precio"], desk.bonds["cierre"] + kMovesOfTheDay[i]);
      code.Rewrite(desk.bonds);
    }
    ProcessObject(code, report);
  });
  return Sample_Main(argc, argv, program);
}
