// What a button shows while it blinks, and where a radio button or check box puts its glyph, its
// caption and its focus frame.
#include <gmock/gmock.h>

#include "builder/desktop.h"
#include "builder/fields.h"
#include "kiv/controls/button/button.h"
#include "kiv/controls/button/button_window.h"
#include "kiv/look/colour_requests.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/events.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNoonOf15June2026 = 1'781'524'800;

class ButtonPainting : public testing::Test {
 protected:
  void Start() { app.emplace(installation, program); }
  void Pass(std::chrono::microseconds time) {
    clock.Advance(time);
    app->Do(Timer_Tick);
  }
  bool IsLit(const ObjectHandle& item) { return app->Control(item).Colours().effectActive; }
  // The share of the button's pixels in each colour.
  std::map<QRgb, double> Shares(const ObjectHandle& item, std::string_view name = {}) {
    const QImage image = app->Screenshot(app->Widget(item), name);
    std::map<QRgb, double> shares;
    const double each = 1.0 / (image.width() * image.height());
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) shares[image.pixel(x, y) | 0xFF000000] += each;
    }
    return shares;
  }
  static QRgb Of(SystemColour colour) { return To_QColor(System_Colour(colour)).rgb(); }

  ManualClock clock{kNoonOf15June2026};
  test::Installation installation;
  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Botones").OpenAtStart();
  std::optional<test::LiveProgram> app;
};

// A blink hides the caption in the colour of the face: the face stays as it was, and the button
// does not turn into a block of the text's colour.
TEST_F(ButtonPainting, ABlinkingPushButtonHidesItsCaptionAndKeepsItsFace) {
  const ObjectHandle button = form.Button(2, 2, "Comprar ahora", 16);
  WithEffects(button, {Blinking()});
  Start();
  const QRgb text = Of(SystemColour::ButtonText);
  const auto most = [](const std::map<QRgb, double>& shares) {
    return std::ranges::max_element(shares, {}, &std::pair<const QRgb, double>::second)->first;
  };
  std::optional<std::map<QRgb, double>> lit, unlit;
  for (int step = 0; step < 6 && !(lit && unlit); ++step) {
    (IsLit(button) ? lit : unlit) = Shares(button, IsLit(button) ? "boton-apagado" : "boton");
    Pass(300ms);
  }
  ASSERT_TRUE(lit && unlit) << "the button blinked";
  EXPECT_GT((*unlit)[text], 0.0) << "the caption shows between blinks";
  EXPECT_EQ((*lit)[text], 0.0) << "no caption, and no block of the text's colour";
  EXPECT_EQ(most(*lit), most(*unlit)) << "the face keeps its colour";
}

}  // namespace
}  // namespace kiv::builder
