// A PDF of 50,000 rows against one of 5,000.
#include "repgen/report_files.h"
#include "support/children.h"
#include "support/figure.h"
#include "support/locations.h"

int main() {
  using namespace kiv;
  const test::PrivateUser user;
  fs::create_directory("reportes");
  // Where the main program keeps the print choice that each run gives back, as an installation has.
  fs::create_directories("../datos/hoy/reportes");
  auto run = [](int rows) {
    const std::string items =
        fmt::format("NAME=ventas;PATH={};DOING_FR3=1;DIRECTIVE=ARCHIVO_PDF;MODE=silencioso", rows);
    return test::Run_Command({.program = test::System_Directory() / "repgen", .arguments = {items}})
        .exitCode;
  };
  for (const int rows : {5'000, 50'000}) {
    const fs::path data = std::to_string(rows);
    test::Write_File(data / "ventas.xml", test::Sales_Description());
    test::Write_File(data / "ventas_TP.csv", "");
    test::Write_File(data / "ventas_B.csv", test::Sales_Rows(rows));
  }
  run(5'000);  // writes the template
  auto export_of = [&](int rows) {
    return [&run, rows] { bench::Require(run(rows) == 0, "the export"); };
  };
  return bench::Report("report-growth", bench::Ratio(export_of(50'000), export_of(5'000), 3), 12);
}
