// How buttons paint: a push button's caption while it blinks and on a skin's face, a transparent
// picture, and where a radio button or check box puts its glyph, its caption, its colour and its
// focus frame.
#include <gmock/gmock.h>

#include "../field/entry_form.h"
#include "builder/desktop.h"
#include "builder/fields.h"
#include "builder/styles.h"
#include "kiv/controls/button/button.h"
#include "kiv/controls/button/button_flags.h"
#include "kiv/controls/button/button_window.h"
#include "kiv/look/colour_requests.h"
#include "kiv/look/skin.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/events.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNoonOf15June2026 = 1'781'524'800;

class ButtonPainting : public EntryForm {
 protected:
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
};

// A blink hides the caption in the colour of the face: the face stays as it was, and the button
// does not turn into a block of the text's colour. A check box blinks as a push button does.
TEST_F(ButtonPainting, ABlinkingButtonHidesItsCaptionAndKeepsItsFace) {
  const ObjectHandle push = form.Button(2, 2, "Comprar ahora", 16);
  const ObjectHandle box = form.CheckBox(5, 2, "Urgente", program.Variable(Int32("no")));
  box.Attr().width = 16;
  for (const ObjectHandle& button : {push, box}) WithEffects(button, {Blinking()});
  Open();
  const auto most = [](const std::map<QRgb, double>& shares) {
    return std::ranges::max_element(shares, {}, &std::pair<const QRgb, double>::second)->first;
  };
  for (const auto& [button, name] : {std::pair{push, "boton"}, {box, "casilla"}}) {
    SCOPED_TRACE(name);
    std::optional<std::map<QRgb, double>> lit, unlit;
    for (int step = 0; step < 6 && !(lit && unlit); ++step) {
      const bool isLit = IsLit(button);
      (isLit ? lit : unlit) = Shares(button, std::string(name) + (isLit ? "-apagado" : ""));
      Pass(300ms);
    }
    ASSERT_TRUE(lit && unlit) << "the button blinked";
    const auto dark = [](const std::map<QRgb, double>& shares) {
      double share = 0;
      for (const auto& [colour, each] : shares) share += qGray(colour) < 100 ? each : 0;
      return share;
    };
    EXPECT_GT(dark(*unlit), 0.0) << "the caption shows between blinks";
    EXPECT_EQ(dark(*lit), 0.0) << "no caption, and no block of the text's colour";
    EXPECT_EQ(most(*lit), most(*unlit)) << "the face keeps its colour";
  }
}

// The face that hides the caption is the one of the button's state: held down, it keeps the colour
// that its style gives a pressed button, not the resting one.
TEST_F(ButtonPainting, ABlinkingButtonHeldDownKeepsItsPressedFace) {
  const ObjectHandle push = form.Button(2, 2, "Comprar ahora", 16);
  const QColor resting(255, 200, 200), pressed(200, 200, 255);
  Coloured(push, {NoColour(), RawColour(RgbValue(200, 255, 200)), NoColour(),
                  RawColour(RgbValue(pressed.red(), pressed.green(), pressed.blue())), NoColour(),
                  RawColour(RgbValue(resting.red(), resting.green(), resting.blue()))});
  WithEffects(push, {Blinking()});
  Open();
  app->Do([&] { app->Widget<QAbstractButton>(push).setDown(true); });
  const auto shareOf = [](std::map<QRgb, double>& shares, const QColor& colour) {
    return shares[colour.rgb()];
  };
  std::optional<std::map<QRgb, double>> lit, unlit;
  for (int step = 0; step < 6 && !(lit && unlit); ++step) {
    const bool isLit = IsLit(push);
    (isLit ? lit : unlit) = Shares(push, isLit ? "boton-pulsado-apagado" : "boton-pulsado");
    Pass(300ms);
  }
  ASSERT_TRUE(lit && unlit) << "the button blinked";
  EXPECT_GT(shareOf(*unlit, pressed), 0.5) << "held down, the face is the pressed one";
  EXPECT_GT(shareOf(*lit, pressed), shareOf(*unlit, pressed)) << "the caption hides in that face";
  EXPECT_EQ(shareOf(*lit, resting), 0.0) << "the resting face does not come back with the blink";
}

// On a skin's face the focus frame keeps 5 pixels from the sides and 4 from the top and bottom, in
// dots one pixel apart, and the caption sits a pixel above where a button that draws itself
// centres it.
TEST_F(ButtonPainting, OnASkinsFaceTheCaptionSitsAPixelHighAndTheFocusFrameAPixelIn) {
  const ObjectHandle themed = form.Button(1, 2, "Comprar", 16);
  const ObjectHandle plain = form.Button(3, 2, "Comprar", 16);
  plain.Item().displayFlags |= button_flags::kOwnImages;
  Open();
  ASSERT_TRUE(Skin_Is_Loaded());
  app->Click(app->Widget(themed));
  const auto dark = [](const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 100;
  };
  const auto topOfCaption = [&](const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
      if (y == 4) continue;  // the focus frame's
      for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
        if (dark(image, x, y)) return y;
      }
    }
    return -1;
  };
  const QImage face = app->Screenshot(app->Widget(themed), "boton-piel");
  const QImage own = app->Screenshot(app->Widget(plain), "boton-propio");
  ASSERT_EQ(face.height(), own.height());
  EXPECT_EQ(topOfCaption(face), topOfCaption(own) - 1);

  int frameLeft = -1;
  for (int x = 0; x < face.width() / 4 && frameLeft < 0; ++x) {
    for (int y = 4; y < face.height() - 4; ++y) {
      if (dark(face, x, y)) frameLeft = x;
    }
  }
  EXPECT_EQ(frameLeft, 5);
  // Its dots alternate with gaps of one pixel.
  for (int x = frameLeft + 1; x + 1 < face.width() - frameLeft - 1; ++x)
    EXPECT_NE(dark(face, x, 4), dark(face, x + 1, 4)) << x;
}

// A transparent picture of a button that draws itself lets through the colour that the face's style
// gives, or the form's colour where the definition names the form's; light grey only when neither.
TEST_F(ButtonPainting, ATransparentPictureLetsThroughTheColourItsDefinitionNames) {
  const QRgb blue = qRgb(0, 0, 255);
  const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
  const auto save = [&](const char* name, QRgb top, QRgb bottom) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(bottom);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 24; ++x) image.setPixel(x, y, top);
    }
    fs::create_directories(installation / "libreria");
    ASSERT_TRUE(image.save((installation / "libreria" / name).c_str()));
  };
  save("azul.bmp", blue, grey);
  save("gris.bmp", grey, qRgb(0, 160, 0));
  const auto pictured = [&](int row, const char* name, uint16_t flags) {
    const ObjectHandle button = form.Button(row, 2, "", 4);
    button.Attr().lookFlags |= button_flags::kHasImage | button_flags::kCentresImage;
    button.Attr().modeFlags |= button_flags::kTransparentImage | flags;
    button.Item().displayFlags |= button_flags::kOwnImages;
    button.Attr().image = program.Expression(name);
    return button;
  };
  const ObjectHandle onTheForm = pictured(1, "azul", button_flags::kImageOnWindowColour);
  const ObjectHandle styled = pictured(4, "gris", 0);
  const Expr red = RgbValue(255, 0, 0);
  Coloured(styled,
           {NoColour(), RawColour(red), NoColour(), RawColour(red), NoColour(), RawColour(red)});
  Open();
  const auto at = [&](const ObjectHandle& button, int dy, std::string_view name) {
    const QImage image = app->Screenshot(app->Widget(button), name);
    return image.pixel(image.width() / 2, image.height() / 2 + dy) | 0xFF000000;
  };
  EXPECT_EQ(at(onTheForm, -6, "transparente-ventana"), blue) << "its corner is not the key";
  EXPECT_EQ(at(styled, -6, "transparente-estilo"), grey) << "the style's colour is the key";
}

// Without a skin the run-time draws its own glyphs: the dotted focus frame runs from just before
// the caption to near the window's far edge, whatever the caption's length, and a radio button's
// glyph stands one pixel in.
TEST_F(ButtonPainting, WithoutASkinTheFocusFrameRunsOverTheCaptionAreaAndARadioGlyphStandsIn) {
  fs::remove(installation / "Blue_Normal.ini");
  const Expr no = program.Variable(Int32("no"));
  struct Case {
    std::string_view name;
    ObjectHandle button;
    int left;        // of the frame
    int rightInset;  // of its last column, from the window's right edge
  };
  std::vector<Case> cases{
      {"casilla", form.CheckBox(1, 2, "Urgente", no == 1), 15, 6},
      {"opcion", form.RadioButton(3, 2, "Compra", no == 1), 15, 6},
      {"casilla-izquierda", form.CheckBox(5, 2, "Urgente", no == 1), 1, 22},
  };
  cases[2].button.Item().displayFlags |= button_flags::kTextLeft;
  for (Case& each : cases) each.button.Attr().width = 30;
  Open();
  ASSERT_FALSE(Skin_Is_Loaded());
  const QRgb text = Of(SystemColour::ButtonText);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    app->Click(app->Widget(each.button), Point{20, 4});
    const QImage image = app->Screenshot(app->Widget(each.button), each.name);
    std::vector<int> dots;
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, 0) | 0xFF000000) == text) dots.push_back(x);
    }
    ASSERT_FALSE(dots.empty()) << "the frame's top edge is the window's top row";
    // Dotted, one dot in three, so its ends may fall in a gap.
    EXPECT_GE(dots.front(), each.left);
    EXPECT_LE(dots.front(), each.left + 2);
    EXPECT_GE(dots.back(), image.width() - each.rightInset - 3);
    EXPECT_LE(dots.back(), image.width() - each.rightInset);
  }
  const QImage radio = app->Screenshot(app->Widget(cases[1].button));
  const QRgb ground = radio.pixel(radio.width() / 2, radio.height() - 1);
  for (int y = 0; y < radio.height(); ++y) {
    EXPECT_EQ(radio.pixel(0, y), ground) << "nothing of the glyph in the first column, row " << y;
  }
}

// The colour of a radio button or check box lies behind its caption's text; the glyph and the
// rest of the window show the form.
class CheckBoxColour : public ButtonPainting {
 protected:
  void ExpectBehindTheCaptionAlone(std::string_view name) {
    constexpr int kRed = RgbValue(255, 0, 0);
    const ObjectHandle box = form.CheckBox(1, 2, "Urgente", program.Variable(Int32("no")));
    box.Attr().width = 30;
    Coloured(box, {NoColour(), RawColour(kRed), NoColour(), RawColour(kRed), NoColour(),
                   RawColour(kRed)});
    Open();
    const QImage image = app->Screenshot(app->Widget(box), name);
    const QRgb red = qRgb(255, 0, 0);
    const int middle = image.height() / 2;
    EXPECT_NE(image.pixel(14, middle) | 0xFF000000, red) << "between the glyph and the caption";
    EXPECT_NE(image.pixel(image.width() - 10, middle) | 0xFF000000, red) << "past the caption";
    int reds = 0;
    for (int x = 0; x < image.width(); ++x) reds += (image.pixel(x, middle) | 0xFF000000) == red;
    EXPECT_GT(reds, 5) << "behind the caption's text";
  }
};

TEST_F(CheckBoxColour, LiesBehindTheCaptionAloneWithoutASkin) {
  fs::remove(installation / "Blue_Normal.ini");
  ExpectBehindTheCaptionAlone("casilla-roja");
  EXPECT_FALSE(Skin_Is_Loaded());
}

TEST_F(CheckBoxColour, LiesBehindTheCaptionAloneUnderASkin) {
  ExpectBehindTheCaptionAlone("casilla-roja-piel");
  EXPECT_TRUE(Skin_Is_Loaded());
}

}  // namespace
}  // namespace kiv::builder
