// Rewriting records in a sorted table of 100,000 rows, against one of 1,000.
#include "grid_tables.h"

int main() {
  using namespace kiv;
  auto change = [](test::LiveProgram& app, const builder::PriceTable& table) {
    bench::Require(app.Form(table.form).DispatchKey(VK_F2) == kKeyTaken, "the changes ran");
  };
  return bench::Report("grid-change", builder::Table_Ratio(100'000, 1'000, change), 3);
}
