/*
 * Checks how an XML description of system values is loaded and how it then governs what is written
 * to a program's file. The catalogue says which names exist and how they are described in a
 * language, the table holds the values gathered, and a record is written where both know the name.
 * The second test looks at the raw record bytes of a running program's view, so the field widths
 * matter.
 */
#include "qz/builtins/system_info/info_store.h"

#include <gmock/gmock.h>

#include "db/file_layer.h"
#include "qz/base/text.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

constexpr std::string_view kDescription = R"(<information>
  <information-element name="memoria">
    <field><code>total</code>
      <description-text><spanish>Física</spanish><english>Physical</english></description-text>
      <field><code>antigua</code></field><field><code>unidad</code></field>
    </field>
    <field><code>libre</code></field>
    <field><code>ausente</code></field>
  </information-element>
  <information-element name="vacio"/>
  <information-element name="disco"><field><code>nombre</code></field></information-element>
</information>)";

TEST(InfoCatalogue, TakesOneElementOrAll) {
  test::Write_File("info.xml", kDescription);
  InfoCatalogue one;
  // The name is given in capitals although the file was written in small letters, and it must
  // still be found.
  ASSERT_TRUE(one.Load("INFO.XML", "memoria", "spanish"));
  ASSERT_EQ(one.Entries().size(), 3);
  // The XML is UTF-8, while the entry holds the single byte ED for the accented letter.
  EXPECT_EQ(one.Entries()[0].description, "F\xEDsica");
  // Two codes are nested in total, antigua and unidad, and the later one is what the sub-record
  // keeps.
  EXPECT_EQ(one.Entries()[0].subRecord->name, "unidad");

  InfoCatalogue all;
  ASSERT_TRUE(all.Load("info.xml", "*", "english"));
  EXPECT_THAT(all.ElementNames(), ElementsAre("memoria", "vacio", "disco"));
  // The three fields of memoria, none of vacio and one of disco make 4.
  EXPECT_EQ(all.Entries().size(), 4);

  // Ninety characters end inside the first element, so the XML is not well formed.
  test::Write_File("roto.xml", kDescription.substr(0, 90));
  EXPECT_FALSE(InfoCatalogue().Load("roto.xml", "memoria", "english"));
  EXPECT_FALSE(InfoCatalogue().Load("info.xml", "vacio", "english"));
}

TEST(SysInfoRecords, OnlyDeclaredValuesAreWrittenWithTheirDescriptions) {
  ProgramBuilder program;
  const auto file = program.MemoryFile(
      "datos", {Text("nombre", 8), Text("valor", 3), Text("tipo", 1), Text("glosa", 10)},
      Key("nombre"));
  program.Start([&](Code& code) { code.Open(file); });
  Form(program, "principal", "Sistema").OpenAtStart();
  const test::LiveProgram app(program);

  test::Write_File("info.xml", kDescription);
  InfoCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load("info.xml", "memoria", "english"));
  SysInfoTable table;
  table.AddNumber("total", 1);
  table.AddText("total", "mucha");
  table.AddNumber("libre", -5);
  table.AddText("secreto", "x");

  // The spans follow the declared widths without gaps: 8 + 3 + 1 + 10 = 22 bytes, the length that
  // current() shows with a dot for each NUL.
  const std::span<char> record = Get_View(file.Number(), 1)->record;
  const SysInfoFields fields{file.Number(),         1,
                             record.first(8),       record.subspan(8, 3),
                             record.subspan(11, 1), record.subspan(12, 10)};
  auto current = [&] { return Replace_Char_All({record.data(), 22}, '\0', '.'); };

  // secreto has a value but is not declared, ausente is declared but has no value, and the empty
  // name between the semicolons matches nothing. That leaves total, whose later text replaced its
  // number and is cut from mucha to muc.
  EXPECT_EQ(Write_SysInfo_Records(catalogue, table, "secreto;;ausente;total", fields), 1);
  EXPECT_EQ(current(), "total...mucaPhysical..");
  // The first is there already, which its key forbids.
  EXPECT_EQ(Write_SysInfo_Records(catalogue, table, "", fields), 1);
  EXPECT_EQ(current(), "libre...-5.n..........");
  EXPECT_THAT(app.Log(), testing::HasSubstr("=total, fld_val"));
}

}  // namespace
}  // namespace kiv::builder
