/*
 * Checks that objects written by ProgramBuilder come back from the loader with the same content,
 * and that lookups behave when ids are redirected, a module file vanishes or a module is reloaded.
 * Most tests describe a program, write and load it with Load, then fetch objects by id or name,
 * and it is this fetch that reads them into memory. Find_Loaded_Object looks only at what is
 * already in memory, so it shows when that reading has happened. One test needs no files and reads
 * the encoded bytes of an object directly.
 */
#include "loading.h"
#include "qz/program/chart_def.h"
#include "qz/program/format/records.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Objects = Loading;

// The block holds the text and a closing zero byte, and Text() gives the text back without that
// byte, so a test can tell which block was loaded.
CodeRef Marker(const std::string& text) { return CodeRef(text + '\0'); }

TEST_F(Objects, LoadsAWindowWithItsMembersInOrder) {
  ProgramBuilder program;
  auto window = program.Object("Ficha", ObjectClass::Container, ObjectKind::Window).At(1002, 1005);
  auto label = program.Object("", ObjectClass::Item, ObjectKind::Literal).Says("Nombre");
  label.OnKey(13, [](Code& code) { code.Finish(); });
  label.Attr().columnExpression = Marker("columna");
  window.On(Phase::Display, [](Code&) {}).Add(label);
  window.Container().events = {3, 4};
  ASSERT_TRUE(Load(program));

  // This has to come before the successful lookup by name, because that lookup brings the window
  // into memory. Object names match by exact case, so "FICHA" finds nothing.
  EXPECT_EQ(Find_Loaded_Object(window.Id()), nullptr);
  EXPECT_EQ(Get_Object_Def_By_Name("FICHA"), nullptr);
  const ObjectPtr loaded = Get_Object_Def_By_Name("Ficha");
  ASSERT_NE(loaded, nullptr);
  EXPECT_THAT(loaded->container.events, ElementsAre(3, 4));
  // The label was added after On(Phase::Display), which files it under that phase, so the same
  // search in Update finds nothing.
  EXPECT_EQ(loaded->FindMember(Phase::Display, MemberKind::Child)->id, label.Id());
  EXPECT_EQ(loaded->FindMember(Phase::Update, MemberKind::Child), nullptr);
  // The stored position 1002, 1005 is not a row and column as it stands; Resolve turns it into row
  // 23 and column 75.
  loaded->attr.Resolve();
  EXPECT_EQ(loaded->attr.resolvedRow, 23);
  EXPECT_EQ(loaded->attr.resolvedColumn, 75);

  const ObjectPtr child = Child_Defs(*loaded).at(0);
  EXPECT_EQ(child, Find_Loaded_Object(label.Id()));
  EXPECT_EQ(child->attr.LiteralText(), "Nombre");
  EXPECT_EQ(child->attr.columnExpression.Text(), "columna");
  EXPECT_FALSE(child->attr.rowExpression || child->hasContainer);
  ByteReader handler = child->item.keys.at(0).procedure.Reader();
  EXPECT_EQ(StatementHeader::Read(handler).opcode, Opcode::Finish);
}

TEST_F(Objects, LoadsMenusAndCharts) {
  ProgramBuilder program;
  auto menu = program.Object("menu", ObjectClass::Menu);
  menu.Menu().entries.resize(2);
  menu.Menu().entries[1].caption = "Salir";
  menu.Menu().entries[1].tip = Marker("Termina");
  auto chart = program.Object("curva", ObjectClass::Container, ObjectKind::Chart);
  // Only later slots are filled, here pane 1 and axis 2, so a slot that was dropped or moved in
  // storage would show as a wrong index or an empty optional.
  chart.Chart().panes[1].emplace().axes[2].emplace().lines.resize(3);
  chart.Chart().series.resize(2);
  chart.Chart().series[1].lines.emplace_back().kind = 11;
  chart.Chart().series[1].calcLines.resize(4);
  chart.Chart().series[1].calcLines[3].procedure = Marker("cursor");
  ASSERT_TRUE(Load(program));

  const MenuEntry& entry = Get_Object_Def(menu.Id())->menu->entries.at(1);
  EXPECT_EQ(entry.caption, "Salir");
  EXPECT_EQ(entry.tip.Text(), "Termina");
  const ChartDef& loaded = *Get_Object_Def(chart.Id())->chart;
  EXPECT_EQ(loaded.panes[1].value().axes[2].value().lines.size(), 3);
  EXPECT_THAT(loaded.series.at(0).lines, IsEmpty());
  EXPECT_EQ(loaded.series.at(1).lines.at(0).kind, 11);
  EXPECT_EQ(loaded.series[1].calcLines.at(3).procedure.Text(), "cursor");
}

TEST(StoredObject, MenuEntriesAndKeyEntriesKeepTheirStrides) {
  ObjectDef object;
  object.objectClass = ObjectClass::Menu;
  object.menu = std::make_shared<MenuDef>();
  object.menu->entries.resize(2);
  object.menu->entries[1].command = 77;
  object.menu->keys.resize(2);
  object.menu->keys[1].keyCode = 88;

  const Record record = Encode_Object(object);
  ByteReader body(*record.body);
  // Offsets count from the start of the body. The second entry's command lies 60 + 52 = 112 bytes
  // after the entries begin, and the second key's code 12 bytes after the keys begin.
  const size_t menu = body.Seek(16).U32();
  const size_t entries = body.Seek(menu + 4).U32();
  const size_t keys = body.Seek(menu + 64).U32();
  EXPECT_EQ(body.Seek(entries + 60 + 52).U16(), 77);
  EXPECT_EQ(body.Seek(keys + 12).U16(), 88);
}

TEST_F(Objects, AnAliasIsFollowedOneStepUntilItIsRemoved) {
  ProgramBuilder program;
  const ObjectId a = program.Object("a", ObjectClass::Container).Id();
  const ObjectId b = program.Object("b", ObjectClass::Container).Id();
  const ObjectId c = program.Object("c", ObjectClass::Container).Id();
  ASSERT_TRUE(Load(program));

  Set_Object_Alias(a, b);
  Set_Object_Alias(b, c);
  // The lookup goes from a to b and stops, although b is itself redirected to c.
  EXPECT_EQ(Get_Object_Def(a)->name, "b");
  // An alias to itself removes the redirection. While it was redirected, a was never read, so it
  // is not in memory until the next Get_Object_Def.
  Set_Object_Alias(a, a);
  EXPECT_EQ(Find_Loaded_Object(a), nullptr);
  EXPECT_EQ(Get_Object_Def(a)->name, "a");
}

TEST_F(Objects, OnlyAMissingModuleIsReportedAndItIsTriedAgain) {
  ProgramBuilder program;
  program.InModule(0x12);
  const ObjectId id = program.Object("lejos", ObjectClass::Container).Id();
  ASSERT_TRUE(Load(program));
  // Module number 0x12 becomes d0012.fed, the number in four hexadecimal digits. The file is
  // removed after Load has succeeded, so the failure comes only when the object is fetched.
  fs::remove("prueba/d0012.fed");

  // An id that has no object gives null without an error. The list is checked here, before the
  // next fetch adds 3001 to it.
  EXPECT_EQ(Get_Object_Def(Make_Object_Id(1, 999)), nullptr);
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(Get_Object_Def(id), nullptr);
  EXPECT_THAT(errors_, ElementsAre(3001));
  EXPECT_EQ(lastArgument_, "prueba\\d0012.fed");

  // The failure is not remembered: once the file is back, the same fetch succeeds as soon as
  // mayLoad_ permits it.
  program.WriteTo(".");
  mayLoad_ = false;
  EXPECT_EQ(Get_Object_Def(id), nullptr);
  mayLoad_ = true;
  EXPECT_NE(Get_Object_Def(id), nullptr);
}

TEST_F(Objects, CodeThatIsHeldOutlivesTheReloadOfItsModule) {
  ProgramBuilder program;
  program.InModule(2);
  auto procedure = program.Procedure("calcula", [](Code&) {});
  program.Def(procedure).code = Marker("viejo");
  ASSERT_TRUE(Load(program));
  const ObjectPtr start = Get_Object_Def(Program_Header().startObject);
  // This is a copy of the CodeRef, and it alone must keep the old bytes readable after the
  // procedure has been reloaded.
  const CodeRef held = Get_Procedure_Code(procedure.id)->code;

  program.Def(procedure).code = Marker("nuevo");
  program.WriteTo(".");
  // Four paths are dropped, yet module 2 is closed exactly once, and nothing is closed for the
  // data file or for d0000.fed.
  for (const char* path :
       {"d0002.fed", "prueba\\datos.fed", "prueba\\d0000.fed", "PRUEBA\\D0002.FED"})
    Drop_Module_File(path);
  EXPECT_THAT(closedModules_, ElementsAre(2));
  for (int generation = 0; generation < 3; ++generation) {
    // Marking comes before the release, which works on what is marked; the fetch then reads the
    // new file. The start object comes through all three rounds as the same instance.
    Mark_Module_Reload(2);
    Release_Marked_Objects();
    EXPECT_EQ(Get_Procedure_Code(procedure.id)->code.Text(), "nuevo");
  }
  EXPECT_EQ(held.Text(), "viejo");
  EXPECT_EQ(Find_Loaded_Object(start->id), start);
}

}  // namespace
}  // namespace kiv::builder
