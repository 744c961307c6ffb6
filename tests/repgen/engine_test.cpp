/*
 * Follows a report from its parameters and XML description through the generated template and the
 * data rows to placed pages and printed sheets. Template_For covers the writing half: description
 * in, template text out. The Engine fixture covers the other half with small hand-written
 * templates and a data file served from memory. Prepare keeps the design and the collected errors
 * in the fixture, where the tests look after each run.
 */
#include <gmock/gmock.h>

#include <QPdfWriter>

#include "kiv/notices/notices.h"
#include "repgen/engine/data_set.h"
#include "repgen/engine/print_names.h"
#include "repgen/engine/printing.h"
#include "repgen/parameters.h"
#include "repgen/report_files.h"
#include "repgen/template_writer.h"
#include "support/children.h"

namespace kiv::repgen {
namespace {

using test::Band_Entry;
using test::Campo;
using testing::ElementsAre;
using testing::HasSubstr;

// A description that cannot be read makes value() throw, which fails the test at once.
std::string Template_For(std::string_view bands) {
  test::Write_File("ventas.xml", test::Description(bands));
  return Write_Fr3_Template(Read_Report_Description("ventas.xml").value());
}

TEST(Parameters, FollowTheirRules) {
  // The last NAME wins and is split at its first '=', giving "b=c". Junk is passed over, the
  // language is read up to the first non-digit, and 200 characters of UNIQ are cut to 119.
  const ReportParameters parameters = Parse_Parameters(
      "NAME=a;;junk;name=c;NAME=b=c;LANG= 2x;COMP=x,y;COMP=x,y,7,8;COMP=x,z,0;UNIQ=" +
      std::string(200, 'u'));
  EXPECT_EQ(parameters.name, "b=c");
  EXPECT_EQ(parameters.language, 2);
  EXPECT_EQ(parameters.uniq.size(), 119);
  EXPECT_EQ(parameters.components.size(), 2);
  // Entries for x name both y and z, and the earlier one is found.
  EXPECT_EQ(parameters.Find_Comp_Item("x"), "y");
  EXPECT_EQ(Print_Code("A4"), 9);
  EXPECT_EQ(Print_Code("PRC Envelope #10 Rotated"), 118);
  // Paper names are matched with their case, and an unknown one gives 0.
  EXPECT_EQ(Print_Code("a4"), 0);
}

TEST(TemplateWriter, PlacesFieldsByTheirRowsAndColumns) {
  // Twenty columns make 151 units, 7.55 each, so column 3 falls at 22.65 and is written as 22. Row
  // 3 lies two rows of 38 below row 1: 20 + 76 = 96. Field c gives no column and takes that of the
  // field before it.
  const std::string text = Template_For(
      "<pie>" + Band_Entry(100) + Campo("a", 1, 0) + Campo("b", 1, 20) +
      "<campo><nombre>c<b>2</b></nombre><arriba>3</arriba></campo></pie>" +
      "<bloques><bloque/><bloque/><bloque>" + Campo("p", 1, 3, 1) + "</bloque></bloques>");
  for (const char* expected :
       {R"(Name="piea" Left="0" Top="20" Width="151")",
        R"(Name="pieb" Left="151" Top="20" Width="604")", R"(Name="piec2" Left="151" Top="96")",
        R"(Name="Footer_Pie" Height="134" Left="0" Top="200")",
        R"(<TfrxPictureView Name="p" Left="22")", "ventas_B_2.csv r", R"(PaperWidth="210")"}) {
    EXPECT_THAT(text, HasSubstr(expected));
  }
  const size_t data = text.find("PropData=\"") + 10;
  EXPECT_EQ(text.find('"', data) - data, 988);
  // A field at column 120 turns the page to landscape.
  EXPECT_THAT(Template_For("<cuerpo>" + Band_Entry(80) + Campo("far", 1, 120) + "</cuerpo>"),
              HasSubstr("poLandscape"));
}

TEST(DataSet, TakesRaggedAndQuotedRows) {
  // Covers an empty line, a separator and a line break inside quotes, a cell beyond the last
  // column, and a last row with an unclosed quote and a missing cell, which reads as empty.
  const DataSet data("\"a\";\"B\";\r\n\r\n\"x;\r\ny\";1;extra\n\"cut");
  ASSERT_EQ(data.RowCount(), 2);
  EXPECT_EQ(data.At(0, 0).text, "x;\r\ny");
  EXPECT_FALSE(data.At(0, *data.Column("b")).quoted);
  EXPECT_EQ(data.At(1, 0).text + data.At(1, 1).text, "cut");
}

class Engine : public testing::Test {
 protected:
  Engine() { notices::Start_Without_Windows(); }

  static std::string Band(std::string_view element, int top, std::string_view text,
                          int height = 20) {
    return fmt::format(
        R"(<Tfrx{0} Top="{1}" Height="{3}" DataSet="d"><TfrxMemoView Text='{2}'/></Tfrx{0}>)",
        element, top, text, height);
  }

  // Pages 96 units square.
  Pages Prepare(const std::string& bands) {
    // 25.4 millimetres are one inch, or 96 units, and the two sizes show that a decimal comma and
    // a point are both accepted.
    design.emplace(
        R"(<TfrxReport><TfrxDataPage><TfrxADOQuery Name="d" SQL.Text="SELECT r.* FROM my d.csv r"/>)"
        R"(<TfrxADOQuery Name="lost" SQL.Text="SELECT r.* FROM lost.csv r"/></TfrxDataPage>)"
        R"(<TfrxReportPage PaperWidth="25,4" PaperHeight="25.4">)" +
        bands + "</TfrxReportPage></TfrxReport>");
    // Replaces the errors of an earlier run with the parts the design skipped; Prepare_Pages then
    // adds its own.
    errors = design->Skipped();
    auto file = [](const std::string& name) {
      // Any other name yields no file, which is how the query "lost" comes to have no data.
      return name == "my d.csv" ? std::optional<std::string>("n\n1\n2\n3") : std::nullopt;
    };
    return Prepare_Pages(*design, {.dataFile = file}, errors);
  }

  static std::vector<std::string> Texts(const Pages& pages) {
    std::vector<std::string> texts(pages.size());
    for (size_t page = 0; page < pages.size(); ++page) {
      for (const PlacedView& placed : pages[page].views)
        texts[page] += placed.text.toStdString() + ' ';
    }
    return texts;
  }

  std::optional<ReportTemplate> design;
  CollectedErrors errors;
};

TEST_F(Engine, FlowsBandsOverPages) {
  // The bands are listed out of order on purpose. Each is 20 high, so four fill 80 of the 96 units
  // and a fifth would not fit, with room always kept for the page footer. The summary reads the
  // first row, hence "end1".
  const Pages pages =
      Prepare(Band("PageFooter", 0, "pf") + Band("ReportSummary", 1, R"(end[d."n"])") +
              Band("Footer", 9, "f") + Band("MasterData", 8, R"(#[d."N"])") +
              Band("Header", 7, "h") + Band("PageHeader", 6, "ph") + Band("ReportTitle", 10, "t"));
  EXPECT_THAT(Texts(pages),
              ElementsAre("t ph h pf ", "ph #1 #2 pf ", "ph #3 f pf ", "ph end1 pf "));
  EXPECT_EQ(errors.Text(), "");
  // A band taller than the page is not divided: three rows give three pages.
  EXPECT_EQ(Prepare(Band("MasterData", 0, "tall", 500)).size(), 3);
}

TEST_F(Engine, PassesOverWhatItDoesNotKnowButNotOverMissingData) {
  // Unknown fields vanish from the text and are reported, while a bracket that is never closed
  // stays as written.
  EXPECT_THAT(Texts(Prepare("<TfrxChart/>" + Band("Header", 0, R"(a[Page#]b[d."x"]c[)"))),
              ElementsAre("abc[ "));
  EXPECT_THAT(errors.Text(),
              testing::AllOf(HasSubstr("TfrxChart"), HasSubstr("[Page#]"), HasSubstr("column")));
  EXPECT_THROW(Prepare(Band("Header", 0, R"([lost."n"])")), EngineError);
}

TEST_F(Engine, ImposesPagesOnSheets) {
  const QSizeF a4 = QSizeF(210, 297) * kUnitsPerMillimetre;
  // Four A4 pages go in. Default keeps their size despite the A3 sheet, splitting makes eight A5
  // halves, joining puts two on each A3 sheet, and Scale changes only the size. pdfinfo gives
  // sizes in points, 595 for 210 millimetres.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Default", "A3", "Pages: +4\n.*Page size: +595 x 842"},
      {"Split big pages", "A5", "Pages: +8\n.*Page size: +595 x 420"},
      {"Join small pages", "A3", "Pages: +2\n.*Page size: +1191 x 842"},
      {"Scale", "Letter", "Pages: +4\n.*Page size: +612 x 792"},
  };
  for (const auto& [mode, sheet, expected] : cases) {
    {
      // The inner block destroys the writer, which completes the file before pdfinfo opens it.
      QPdfWriter writer("sheets.pdf");
      Print_Pages(Pages(4, {.size = a4}),
                  {.mode = PrintMode(Print_Code(mode)), .sheet = Print_Code(sheet)}, writer);
    }
    EXPECT_THAT(test::Run_Command({.program = "pdfinfo", .arguments = {"sheets.pdf"}}).output,
                testing::ContainsRegex(expected));
  }
}

}  // namespace
}  // namespace kiv::repgen
