// Frames all over a table of 100,000 rows, against one of 1,000.
#include "grid_tables.h"

int main() {
  using namespace kiv;
  constexpr int kFrames = 100;
  auto paint = [](test::LiveProgram& app, const builder::PriceTable& table) {
    auto& grid = app.Widget<C_VARGRD>(table.table);
    for (int frame = 0; frame < kFrames; ++frame) {
      grid.SetCurrentRow(frame * (table.rows / kFrames));
      bench::Require(!grid.grab().isNull(), "a frame is drawn");
    }
  };
  return bench::Report("grid-paint", builder::Table_Ratio(100'000, 1'000, paint), 1.5);
}
