/*
 * Sets up a form holding one chart and runs it as a live program. A test first adds its files,
 * series and key handlers to the builders, then calls Start, which launches the application from
 * what they hold. Window, PixelOf and Column read the running chart, so they need Start to have
 * been called.
 */
#pragma once

#include <gmock/gmock.h>

#include "builder/charts.h"
#include "kiv/chart/chart_window.h"
#include "kiv/toolkit/qt_conversions.h"
#include "support/forms/live_program.h"

namespace kiv::builder {

// A form with one chart, whose content file the test writes.
class ChartForm : public testing::Test {
 protected:
  void Start(std::string_view content = {}, const test::LiveOptions& options = {}) {
    // The file goes to disk before the application starts, because the chart's definition names it
    // as ",prueba".
    test::Write_File(installation / "charts" / "prueba.xml",
                     fmt::format("<Content>{}</Content>", content));
    app.emplace(installation, program, options);
  }

  // Has the key run the statements.
  void Bind(uint16_t key, const Body& body) { form.OnKey(key, body); }

  CQChart& Window() { return app->Widget<CQChart>(graph); }
  Point PixelOf(size_t series, size_t node) {
    return From_QPoint(Window().GetScene().PixelOf({series, node}).toPoint());
  }
  std::vector<double> Column(size_t series, chart::ValueIndex value = chart::kY1) {
    std::vector<double> column;
    const chart::PointList& nodes = Window().Series(series).Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) column.push_back(nodes[i].values[value]);
    return column;
  }

  test::Installation installation;
  ProgramBuilder program;
  const FormHandle form = Form(program, "principal", "Gráfico", 18, 74).OpenAtStart();
  const ChartHandle graph = ChartIn(form, 1, 1, 17, 72, ",prueba");
  // Empty until Start. Declared last, so it is destroyed before the program and the installation
  // it was given.
  std::optional<test::LiveProgram> app;
};

}  // namespace kiv::builder
