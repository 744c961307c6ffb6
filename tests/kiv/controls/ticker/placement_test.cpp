#include <gmock/gmock.h>

#include "builder/desktop.h"
#include "kiv/forms/placement.h"
#include "kiv/forms/ventana.h"
#include "qz/interpreter/registry_settings.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// A form that holds a ticker may be placed with its title above the screen, so that its band
// stands at the very top; any other comes back into view.
TEST(TickerPlacement, AFormWithATickerKeepsATopAboveTheScreen) {
  ProgramBuilder program;
  const FormHandle band = Form(program, "cinta", "Cinta", 4, 40);
  TickerBand(band, 2, 2, 38, program.Variable(Int32("velocidad")));
  const FormHandle plain = Form(program, "plano", "Plano", 4, 40);
  const FormHandle main = Form(program, "principal", "Mesa").OpenAtStart();
  main.OnKey(VK_F2, [&](Code& code) {
    Display(code, band);
    Display(code, plain);
  });
  test::LiveProgram app(program);
  app.Do([] {
    const WindowPlaceInfo above{
        .placement = {.show = ShowCommand::Normal, .normal = {40, -15, 440, 185}}};
    for (const char* name : {"cinta", "plano"}) {
      ASSERT_EQ(Registry_Write_Placement(name, Encode_Place_Info(above)), RuntimeError::None);
    }
  });
  app.Press(VK_F2);
  EXPECT_EQ(app.Form(band).y(), -15);
  EXPECT_EQ(app.Form(plain).y(), 0);
  EXPECT_EQ(app.Form(plain).x(), app.Form(band).x());

  const Monitor monitor{{0, 0, 1000, 800}, {0, 30, 1000, 800}, true};
  EXPECT_EQ(Fit_To_Monitor({10, -20, 110, 80}, monitor, true), (Rect{10, -20, 110, 80}));
  EXPECT_EQ(Fit_To_Monitor({3000, -20, 3100, 80}, monitor, true), (Rect{0, 10, 100, 110}));
}

}  // namespace
}  // namespace kiv::builder
