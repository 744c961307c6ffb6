// Opening and closing a form of 200 labels, against showing a widget with 200 bare QLabels.
#include <QLabel>

#include "kiv/forms/window_list.h"
#include "kiv/toolkit/loop.h"
#include "support/figure.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// Opens, paints and closes a form of 25 by 8 labels, and does the same with plain Qt labels at the
// same spacing. The form is declared in a live program but does not open at the start, so each
// opening happens inside the timed work. The cell size comes from the main form, which is already
// open.
constexpr int kRows = 25;
constexpr int kColumns = 8;
constexpr int kColumnCells = 12;
constexpr int kOpenings = 20;

std::string Caption(int row, int column) { return fmt::format("Texto {}.{}", row, column); }

void Show_Bare_Labels(Size cell) {
  QWidget window;
  window.resize(kColumns * kColumnCells * cell.width, kRows * cell.height);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // The window owns its labels and deletes them when it goes out of scope. They are created
      // before show(), which makes them visible together with it.
      auto* label = new QLabel(QString::fromStdString(Caption(row, column)), &window);
      label->move(column * kColumnCells * cell.width, row * cell.height);
    }
  }
  window.show();
  Paint_Now(window);
}

void Show_Form(const ObjectHandle& form) {
  const WindowObjectPtr window = Create_Window_Object(form.Id(), AttachMenu::No);
  window->Display();
  // Guards against timing a form that opened with some of its 200 labels missing.
  bench::Require(window->Form()->ChildTargets().size() == kRows * kColumns, "every label is there");
  Paint_Now(*window->Form());
  window->Close(CloseTiming::Now);
}

int Measure_Form_Open() {
  const test::PrivateUser user;
  ProgramBuilder program;
  auto main = Form(program, "principal", "Principal").OpenAtStart();
  // A form of this name does not store its place, which is no part of opening.
  auto form = Form(program, "?", "Etiquetas", kRows, kColumns * kColumnCells);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // Form positions count from 1: the last label is at row 25, column 85, which matches 24 and
      // 84 cells from the corner in the bare window.
      form.Label(1 + row, 1 + column * kColumnCells, Caption(row, column));
    }
  }

  test::LiveProgram app(program);
  const Size cell = app.Form(main).CellSize();
  auto repeated = [&app](std::function<void()> action) {
    return [&app, action] {
      // One timed call covers 20 openings, all run through the live program.
      for (int i = 0; i < kOpenings; ++i) app.Do(action);
    };
  };
  const double ratio =
      bench::Ratio(repeated([&] { Show_Form(form); }), repeated([&] { Show_Bare_Labels(cell); }));
  return bench::Report("form-open", ratio, 3);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure_Form_Open(); }
