/*
 * Runs the report generator as a separate process on files staged under the working directory,
 * then judges it by exit code, log and the files it leaves. The fixture hands over a description
 * and rows in data and makes a first run in design mode, whose template the tests then print,
 * export or spoil. Runs differ by the items appended to one shared parameter line. Exports are
 * read back through outside tools such as pdftotext and soffice. The window tests add a virtual
 * desktop and drive the program with xdotool.
 */
#include <gmock/gmock.h>

#include <QImage>

#include "platform/settings_store.h"
#include "repgen/engine/report.h"
#include "repgen/report_files.h"
#include "support/children.h"
#include "support/locations.h"
#include "support/servers/cups.h"
#include "support/servers/x_desktop.h"

namespace kiv::repgen {
namespace {

using test::Read_File;
using test::Write_File;
using testing::HasSubstr;
using testing::Not;

std::string Output_Of(const fs::path& program, std::vector<std::string> arguments) {
  return test::Run_Command({.program = program, .arguments = std::move(arguments)}).output;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(std::string_view text, std::string_view piece) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(piece, at)) != text.npos; ++at) ++count;
  return count;
}

class Repgen : public testing::Test {
 protected:
  // The first run, in design mode and without a display, leaves the template.
  Repgen() {
    for (const char* folder : {"sys/reportes", "datos/hoy/reportes", "out"})
      fs::create_directories(folder);
    // Saved as logo.png while the parameter line asks for LOGO.png, so the picture appears in a
    // report only if the lookup ignores case.
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    logo.save("logo.png");
    HandOver(200);
    // EXPECT rather than ASSERT, because a constructor cannot use the fatal assertions.
    EXPECT_EQ(Run("DOING_FR3=1"), 1);
  }

  // May be called again to replace the input with another number of rows. The column title holds a
  // plain "&" where the description has "&amp;", since the two must name the same field once the
  // XML is parsed.
  static void HandOver(int rows) {
    Write_File("data/ventas.xml", test::Sales_Description());
    Write_File("data/ventas_TP.csv", "\"a\xF1o & mes\";\"logo\"\r\n\"Cierre de a\xF1o\";\"\"");
    Write_File("data/ventas_B.csv", test::Sales_Rows(rows));
  }

  // The items come last, so that a key given there again, such as PLACE, takes the place of the
  // one set here.
  static Command Generator(std::string_view items) {
    return {.program = test::System_Directory() / "repgen",
            .arguments = {fmt::format(R"(SYS_PATH=sys\;LANG=1;LOG=1;NAME=ventas;PATH=data;UNIQ=u1;)"
                                      R"(MODE=silencioso;PLACE=out\;COMP=logo,LOGO.png,0;{})",
                                      items)}};
  }

  static int Run(std::string_view items) { return test::Run_Command(Generator(items)).exitCode; }
  static std::string Log() { return Read_File("data/ventas.log"); }
};

TEST_F(Repgen, ExportsEveryRowToPdfAndCleansUp) {
  EXPECT_THAT(Log(), HasSubstr("Error: when showing design sys\\reportes\\ventas.fr3"));
  EXPECT_THAT(Read_File("data/Schema.ini"),
              HasSubstr("[ventas_B.csv]\r\nFormat=Delimited(;)\r\n\r\n"));
  Write_File("data/other.csv", "");
  // A dangling link occupies the export's name. The export has to take the next name,
  // ventas_1.pdf, and must not create the link's target.
  fs::create_symlink("../victim", "out/ventas.pdf");
  ASSERT_EQ(Run("DIRECTIVE=ARCHIVO_PDF"), 0);

  const std::string text = Output_Of("pdftotext", {"out/ventas_1.pdf", "-"});
  EXPECT_EQ(Count(text, " <A;Ñ>"), 200);
  // The text is in the page header and pdftotext ends a page with a form feed, so equal counts
  // mean one header per page.
  EXPECT_EQ(Count(text, "Cierre de año"), Count(text, "\f"));
  EXPECT_THAT(Output_Of("pdfimages", {"-list", "out/ventas_1.pdf"}), HasSubstr(" image "));
  EXPECT_FALSE(fs::exists("victim"));
  // A successful run without DOING_FR3 clears the folder, Schema.ini and the unrelated other.csv
  // included, down to a single entry.
  EXPECT_EQ(std::distance(fs::directory_iterator("data"), {}), 1);
  EXPECT_TRUE(settings::Values(settings::User_Key(kConnectionsKey)).empty());
  EXPECT_THAT(Read_File("datos/hoy/reportes/ventasu1.xml"),
              HasSubstr("<PrinterName></PrinterName>"));
}

TEST_F(Repgen, KeepsThePasswordSecret) {
  // DOING_FR3=1 keeps the input, which the second run needs. That run leaves PASS empty and has to
  // take the password from the environment variable instead.
  ASSERT_EQ(Run("DIRECTIVE=ARCHIVO_PDF;DOING_FR3=1;PASS=sesame"), 0);
  test::Set_Variable("QZ_REPORT_PASS", "sesame");
  ASSERT_EQ(Run("DIRECTIVE=ARCHIVO_PDF;DOING_FR3=1;PASS="), 0);
  EXPECT_THAT(Log(), Not(HasSubstr("sesame")));
  // The second export finds ventas.pdf taken and becomes ventas_1.pdf, so the two files stand for
  // the two ways of giving the password.
  for (const char* file : {"out/ventas.pdf", "out/ventas_1.pdf"}) {
    EXPECT_EQ(Output_Of("pdftotext", {file, "-"}), "");
    EXPECT_THAT(Output_Of("pdftotext", {"-upw", "sesame", file, "-"}), HasSubstr("CL00200"));
  }
}

TEST_F(Repgen, ExportsHtmlAndText) {
  ASSERT_EQ(Run("DIRECTIVE=ARCHIVO_HTML;DOING_FR3=1;EXP_NAME=dia"), 0);
  EXPECT_THAT(Read_File("out/dia.htm"),
              testing::AllOf(HasSubstr("CL00200 &lt;A;Ñ&gt;"), HasSubstr("image/png")));
  // PLACE is put before the name as it stands: without a closing backslash, "out" and "ventas.txt"
  // give outventas.txt in the working directory. The text keeps the one-byte Ñ of the input, where
  // the HTML above has it in UTF-8.
  ASSERT_EQ(Run("DIRECTIVE=ARCHIVO_TEXTO;PLACE=out"), 0);
  EXPECT_THAT(Read_File("outventas.txt"),
              HasSubstr("CL00002 <A;\xD1>                -1,002.50\r\n"));
}

TEST_F(Repgen, ExportsSheetsThatLibreOfficeReads) {
  HandOver(1500);  // more strings than one record holds
  for (const std::string kind : {"XLS", "XML"})
    ASSERT_EQ(Run("DOING_FR3=1;EXP_NAME=" + kind + ";DIRECTIVE=ARCHIVO_" + kind), 0);
  Output_Of("soffice", {"--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                        "out/XLS.xls", "out/XML.xml"});
  for (const char* converted : {"XLS.csv", "XML.csv"}) {
    // Row 1499 was handed over as "-1,499.50". Reading it back as -1499.5, without the grouping
    // comma, shows that the cell holds a number and not text.
    EXPECT_THAT(Read_File(converted), HasSubstr("\nCL01499 <A;Ñ>,-1499.5\n")) << converted;
  }
}

TEST_F(Repgen, PrintsOnTheDefaultPrinterWithTheTemplatesModeAndSheetUnlessToldOtherwise) {
  const test::CupsServer cups;
  std::string design = Read_File("sys/reportes/ventas.fr3");
  // The template is made to name a printer that the server does not have, and to join pages on a
  // larger sheet. The first run must follow that mode and sheet, while PRINT_MODE=Default in the
  // second must override them.
  for (const auto& [from, to] :
       {std::pair{R"(Printer="Default")", R"(Printer="nadie")"},
        {R"(PrintOnSheet="0")", R"(PrintOnSheet="8" PrintOptions.PrintMode="pmJoin")"}}) {
    // Without this check a changed template would make replace throw on npos instead of failing
    // with a clear message.
    ASSERT_NE(design.find(from), design.npos);
    design.replace(design.find(from), std::string_view(from).size(), to);
  }
  Write_File("sys/reportes/ventas.fr3", design);
  for (const char* items :
       {"DIRECTIVE=IMPRIMIR;DOING_FR3=1", "DIRECTIVE=IMPRIMIR;PRINT_MODE=Default"}) {
    Command command = Generator(items);
    command.environment = {cups.Setting()};
    EXPECT_EQ(test::Run_Command(command).exitCode, 0) << Log();
  }
  const std::vector<std::string> documents = cups.Documents();
  ASSERT_EQ(documents.size(), 2);
  // In points, two A4 pages of 595 x 842 side by side make the joined sheet of 1191 x 842. The
  // order is that of the two runs above.
  const std::pair<const char*, const char*> sheets[] = {{"joined.pdf", "Page size: +1191 x 842"},
                                                        {"single.pdf", "Page size: +595.* x 842"}};
  for (size_t i = 0; i < documents.size(); ++i) {
    Write_File(sheets[i].first, documents[i]);
    EXPECT_THAT(Output_Of("pdfinfo", {sheets[i].first}), testing::ContainsRegex(sheets[i].second));
  }
}

TEST_F(Repgen, FailsWithItsCodeAndLeavesEverything) {
  // The cases share one fixture and what a case spoils stays spoiled for those after it, so their
  // order matters: the rows are gone from the fourth on, and the template is broken in the fifth
  // and removed in the sixth.
  const std::tuple<const char*, std::function<void()>, const char*> cases[] = {
      {"DIRECTIVE=pantalla", [] {}, "[There is no display] [FR_MR_01]"},
      {"DIRECTIVE=IMPRIMIR;PRINTER=nowhere", [] {}, "[FR_IR_01]"},
      {"DIRECTIVE=ARCHIVO_PDF;PLACE=missing\\", [] {}, "[FR_ER_01]"},
      {"DIRECTIVE=ARCHIVO_PDF", [] { fs::remove("data/ventas_B.csv"); },
       "ventas_B.csv could not be opened] [FR_ER_01]"},
      {"DOING_FR3=1", [] { Write_File("sys/reportes/ventas.fr3", "<Tfrx"); },
       "Cargar Reporte[No Satisfactorio]"},
      {"LANG=0", [] { fs::remove("sys/reportes/ventas.fr3"); },
       "ventas.fr3 [Error RepGen] [FR_CR_01]"},
      {"DOING_FR3=1", [] { Write_File("data/ventas.xml", "<reporte/>"); }, "[FR_IN_01]"},
  };
  for (const auto& [items, spoil, logged] : cases) {
    // Starts an empty log, so that the text found below comes from this case and not from an
    // earlier one.
    fs::remove("data/ventas.log");
    spoil();
    EXPECT_EQ(Run(items), 1) << items;
    EXPECT_THAT(Log(), HasSubstr(logged));
    // A failed run must neither delete its input, which could still be used for another try, nor
    // leave a partial export.
    EXPECT_TRUE(fs::exists("data/ventas_TP.csv") && fs::is_empty("out"));
  }
}

// The desktop is a member here, so it is built after the base constructor has made its first run,
// which therefore still has no display.
class RepgenWindows : public Repgen {
 protected:
  test::Child Start(std::string_view items) const {
    Command command = Generator(items);
    command.environment = {desktop.Setting()};
    return test::Child(command);
  }

  // Waits for the window to be active as well as present, because xdotool sends keys to whichever
  // window has the focus.
  std::string AwaitActive(const std::string& title) const {
    const std::string window = desktop.AwaitWindow(title);
    EXPECT_TRUE(test::Wait_Until([&] { return desktop.ActiveWindow() == window; }));
    return window;
  }

  test::XDesktop desktop;
};

TEST_F(RepgenWindows, ThePreviewHandsThePrintChoiceBack) {
  test::Child preview = Start("TYPE=1;PRINT_MODE=Join small pages;PRINT_SHEET=A3");
  AwaitActive("Preview");
  desktop.Run("xdotool", {"key", "ctrl+p"});
  AwaitActive("Print");
  // Moves the mode one entry down, from "Join small pages" to "Scale". The choice is kept even
  // though Escape closes the dialog.
  desktop.Run("xdotool", {"key", "alt+m", "Down", "Escape"});
  AwaitActive("Preview");
  // The preview must write its result on being told to end, and still report the signal in its
  // exit code. Finish comes before the file is read, so the writing is over by then.
  preview.Handle().Signal(SIGTERM);
  EXPECT_EQ(preview.Finish().exitCode, 128 + SIGTERM);
  EXPECT_THAT(Read_File("datos/hoy/reportes/ventasu1.xml"),
              HasSubstr("<PrintMode>Scale</PrintMode><PrintOnSheet>A3</PrintOnSheet>"));
}

TEST_F(RepgenWindows, TheDesignerSavesAMovedView) {
  constexpr const char* kTemplate = "sys/reportes/ventas.fr3";
  // Drops the template of the first run, so that the designer has to make a new one.
  fs::remove(kTemplate);
  test::Child designer = Start("DOING_FR3=1");
  const std::string window = AwaitActive(".* - ventas.fr3");
  // Sent before the edits: the designer has to go on taking the drags and the save below, and then
  // ends with 1 rather than with the signal's code.
  designer.Handle().Signal(SIGTERM);
  // Down the page until the pointer has met a view, wherever the style has put it.
  for (int y = 60; y < 110; y += 15) {
    // Tries the heights 60, 75, 90 and 105, with a drag of 200 pixels to the right at each.
    const std::string row = std::to_string(y);
    desktop.Run("xdotool", {"mousemove", "--window", window, "60", row, "mousedown", "1",
                            "mousemove", "--window", window, "260", row, "mouseup", "1"});
  }
  desktop.Run("xdotool", {"key", "ctrl+s", "Escape"});
  EXPECT_EQ(designer.Finish().exitCode, 1);
  EXPECT_THAT(Read_File(kTemplate),
              testing::AllOf(HasSubstr(R"(Left="207")"), HasSubstr("PropData=\"0844")));
}

}  // namespace
}  // namespace kiv::repgen
