/*
 * Checks how fonts are looked up by form and style name, substituted by settings and used to
 * measure text. Each test has With_Styles write the same small style file when the program starts,
 * brings the program up, and then calls the look-up and measuring functions directly. The look-ups
 * come after the live program because the styles do not exist until its start code has run.
 */
#include <gmock/gmock.h>

#include <QFontMetrics>

#include "builder/styles.h"
#include "kiv/look/named_font.h"
#include "kiv/look/text_measure.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

// Both forms have a style called titulo, so a test can tell which form a look-up really used: 10
// points and bold, or 30 points in Courier.
void With_Styles(ProgramBuilder& program) {
  const FileHandle styles = StyleFile(program);
  program.Start([&](Code& code) {
    code.Open(styles);
    WriteStyle(code, styles, "formato08a", "titulo", {.points = 10, .bold = true});
    WriteStyle(code, styles, "otro", "titulo", {.face = "Courier", .points = 30});
    code.Close(styles);
  });
  Form(program, "principal", "Letras").OpenAtStart();
}

int Occurrences(const std::string& text, std::string_view part) {
  return static_cast<int>(QString::fromStdString(text).count(QString::fromUtf8(part)));
}

TEST(NamedFonts, ComeFromTheStyleFileOnce) {
  ProgramBuilder program;
  With_Styles(program);
  const test::LiveProgram app(program);

  const NamedFont* title = Get_Style_Font("formato08a", "titulo");
  // At 96 dots per inch 10 points are 13.3 pixels, cut to 13; the 30 points of the other form make
  // 40.
  EXPECT_EQ(title->font.pixelSize(), 13);
  EXPECT_TRUE(title->font.bold());
  EXPECT_EQ(Get_Style_Font("formato08a", "titulo"), title);
  // A form named before the % wins over the one in the first argument.
  EXPECT_EQ(Get_Style_Font("formato08a", "otro%titulo")->font.pixelSize(), 40);
  // The ticker's factor multiplies the rounded pixels: 3 * 13 = 39.
  EXPECT_EQ(Get_Ticker_Font("formato08a", "titulo", 3).font.pixelSize(), 39);

  Disable_Named_Font("formato08a%titulo");
  // Disabling makes the next look-up build a new font, but the old object stays readable for those
  // who still hold its pointer.
  EXPECT_NE(Get_Style_Font("formato08a", "titulo"), title);
  EXPECT_TRUE(title->font.bold());
}

TEST(NamedFonts, AnUndefinedStyleIsLoggedOnceAndFallsBack) {
  ProgramBuilder program;
  With_Styles(program);
  const test::LiveProgram app(program);

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Get_Style_Font("formato08a", "nada", UndefinedFont::GivesNone), nullptr);
  }
  EXPECT_EQ(Occurrences(app.Log(), "Font <formato08a>:<nada> undefined"), 1);
  EXPECT_EQ(Get_Style_Font("formato08a", "nada")->font, Get_Style_Font("", "")->font);
}

TEST(NamedFonts, SettingsSubstituteFacesAndMakeHeightsLines) {
  ProgramBuilder program;
  With_Styles(program);
  // The font entries work in pairs, a font and its substitute. Arial at 9 does not match the 10
  // point title; Arial at 10 does and makes it Tahoma at 30. The last entry, Courier at 30, has no
  // partner, so that style keeps its face.
  const test::LiveProgram app(
      program,
      {.arguments = {"QZFONT=Arial,9,0;X,1,0,0;Arial,10,0;Tahoma,30,0,5;Courier,30", "QZCELL=1"}});

  const QFont replaced = Get_Style_Font("formato08a", "titulo")->font;
  EXPECT_EQ(replaced.families().front(), "Tahoma");
  // With the cell setting the 40 pixels are the height of the whole line, not of the font's em
  // square.
  EXPECT_NEAR(QFontMetrics(replaced).height(), 40, 1);
  EXPECT_EQ(Get_Style_Font("otro", "titulo")->font.families().front(), "Courier");
}

TEST(TextMeasure, BreaksPathsButNotWords) {
  ProgramBuilder program;
  With_Styles(program);
  const test::LiveProgram app(program);
  const QFont font = Get_Style_Font("", "")->font;
  // The limit is exactly the first piece of the first path, so that piece just fits and the next
  // separator must start a new line.
  const int width = Text_Width(font, "D:\\datos");

  const std::pair<std::string, std::string> cases[] = {
      {"D:\\datos\\programas\\largo", "D:\\datos\n\\programas\n\\largo"},
      {"/srv/mesas/programas", "/srv\n/mesas\n/programas"},
      {"varias palabras con blancos", "varias palabras con blancos"},
      {"a\\b\nc\\d\ne\\f", "a\\b\nc\\d\ne\\f"}};
  for (const auto& [given, expected] : cases) {
    std::string text = given;
    // The result tells whether the text was changed in place; lines that already fit, and words
    // between blanks, are left alone.
    EXPECT_EQ(Measure_Caption(font, width, text), given != expected);
    EXPECT_EQ(text, expected);
  }

  // With a limit the extent is the height of the wrapped text; with 0 it is the width of the
  // unbroken text.
  const int line = Style_Text_Extent("datos", "", "", width);
  EXPECT_EQ(Style_Text_Extent("D:\\datos", "", "", 0), width);
  EXPECT_NEAR(Style_Text_Extent("datos datos datos", "", "", width), 3 * line, 3);
  // A single word wider than the limit is still split, which adds one line.
  EXPECT_EQ(Style_Text_Extent("NNNNNNNN", "", "", width), line + QFontMetrics(font).height());
}

}  // namespace
}  // namespace kiv::builder
