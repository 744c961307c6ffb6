// Loading a sorted table of 100,000 rows, against one of 10,000.
#include "grid_tables.h"

int main() {
  using namespace kiv;
  auto load = [](test::LiveProgram& app, const builder::PriceTable& table) {
    app.Control(table.table).Redisplay(true);
  };
  return bench::Report("grid-load", builder::Table_Ratio(100'000, 10'000, load), 15);
}
