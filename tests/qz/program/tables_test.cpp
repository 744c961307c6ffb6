/*
 * Checks the tables a program brings with it: variables, files with their views and keys, groups,
 * messages, events and path aliases. Each test loads a program, either from files written by hand
 * or from ProgramBuilder, and then asks the global lookup functions about it. Those functions
 * answer from the program loaded last, so Load or LoadFile has to succeed before the first
 * question. Numbers handed out by the builder may differ from those used at run time, which is why
 * some are passed through a mapping or a reference first.
 */
#include "loading.h"
#include "qz/program/path_aliases.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::Pair;
using Tables = Loading;

TEST_F(Tables, LoadsAProgramWrittenByHand) {
  // The names on disk mix upper and lower case while the program is asked for as "hola", so files
  // must be found whatever their case.
  test::Write_File("HOLA/Hola.qzo", Hand_Written("hola.qzo"));
  test::Write_File("HOLA/D0012.FED", Hand_Written("d0012.fed"));
  ASSERT_TRUE(LoadFile("hola"));

  std::span<char> area;
  // Global_Var_Desc gives the description as its result and sets area to the bytes of the space
  // the variable lives in. A number without a variable gives null.
  const ItemDesc* greeting = Global_Var_Desc(kGlobalSpace, 7, area);
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->name, "saludo");
  EXPECT_EQ(area.size(), 5);
  EXPECT_EQ(Global_Var_Desc(kGlobalSpace, 1, area), nullptr);
  EXPECT_EQ(Source_Name(1), "hola");
  EXPECT_EQ(Program_Header().NumberWidth(), 27);

  const ObjectPtr start = Get_Object_Def(Program_Header().startObject);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(Get_Object_Def_By_Name("inicio"), start);
  // The path to the code goes from the start object to its member in the Process phase, and from
  // that member's id to the procedure.
  const ProcedurePtr procedure =
      Get_Procedure_Code(start->FindMember(Phase::Process, MemberKind::Procedure)->id);
  ASSERT_NE(procedure, nullptr);
  ByteReader code = procedure->code.Reader();
  EXPECT_EQ(StatementHeader::Read(code).opcode, Opcode::Assign);
}

TEST_F(Tables, LoadsFilesWithTheirViewsKeysAndGroups) {
  ProgramBuilder program;
  auto orders = program.File(StorageKind::Keyed, "Ordenes",
                             {{{Int32("folio")}}, {{Int32("folio"), Text("nota", 30)}}},
                             {Key("folio"), Key(Descending("nota")).OfView(2).Duplicates()});
  orders.AddAliasView(2);
  orders.AddTrigger(TriggerTime::After, TriggerOperation::Write, [](Code&) {});
  auto notes = program.SelectionGroup("notas", orders.View(2), 1, {Descending("nota")});
  auto byFolio = program.KeyGroup("folios", orders.Key(), {1});
  ASSERT_TRUE(Load(program));

  // File names, unlike object names, are found whatever their case. File_Number_At counts from 1
  // and gives 0 past the last file.
  EXPECT_EQ(Find_File_By_Name("ORDENES"), File_Number_At(1));
  EXPECT_EQ(File_Number_At(2), 0);
  const StorageDef& storage = Find_File_Def(orders.Number())->storage.value();
  EXPECT_EQ(storage.openFlags, 0x43);
  EXPECT_THAT(storage.aliasViews, ElementsAre(2));
  EXPECT_EQ(storage.triggers.value().at(0).operation, TriggerOperation::Write);
  ASSERT_EQ(storage.views.size(), 2);
  // The length is 50: four bytes for folio and thirty for nota, on top of a fixed 16.
  EXPECT_EQ(storage.views[1].wholeRecord.length, 16 + 4 + 30);

  EXPECT_EQ(storage.Key(1)->segments.at(0).offset, 6);
  const KeyDef& key = *storage.Key(2);
  // The key was asked for nota alone, yet nota is its second segment, as another one is put in
  // front. The length is 38, eight bytes more than the text itself.
  EXPECT_EQ(key.length, 4 + 30 + 4);
  EXPECT_EQ(key.segments.at(0).offset, 12);
  EXPECT_EQ(key.segments.at(1).item.name, "nota");
  EXPECT_TRUE(key.segments[1].IsDescending() && key.segments[1].TakesPartialValue());

  // The sort field is a position within the group's view, and nota is the second field of view 2.
  EXPECT_EQ(Find_Group_Def(notes.Ref().space)->sortFields.at(0).field, 2);
  EXPECT_EQ(Find_Group_Def(byFolio.Ref().space)->key, 30001);
  EXPECT_EQ(Find_Group_Def(30999), nullptr);
}

TEST_F(Tables, ARepeatedViewRecordServesEachFile) {
  ProgramBuilder program;
  program.MemoryFile("hoy", {Text("nemo", 10)}, Key("nemo"));
  program.MemoryFile("ayer", {Text("nemo", 10)}, Key("nemo"));
  ASSERT_TRUE(Load(program));

  const ViewDef& repeated = File_Defs()[1].storage->views.at(0);
  // Both files describe the same single field, so the second view carries the same record as the
  // first and still finds field 1 through it.
  EXPECT_EQ(repeated.record, File_Defs()[0].storage->views.at(0).record);
  EXPECT_EQ(repeated.Field(1)->name, "nemo");
}

TEST_F(Tables, NamesAFileByTheFirstNameThatIsGiven) {
  ProgramBuilder program;
  // externalName comes first, then the name in the storage, and defaultName only when neither is
  // given. The three files therefore end as externo, propio and omision.
  for (auto [external, stored] : {std::pair{"externo", "propio"}, {"", "propio"}, {"", ""}}) {
    auto file = program.SequentialFile("f", {Byte("b")});
    file.Def().externalName = external;
    file.Storage().name = stored;
    file.Storage().defaultName = "omision";
  }
  ASSERT_TRUE(Load(program));

  std::vector<std::string> names;
  for (const FileDef& file : File_Defs()) names.push_back(file.storage->name);
  EXPECT_THAT(names, ElementsAre("externo", "propio", "omision"));
  // All three files share the logical name f, and the lookup gives the first of them.
  EXPECT_EQ(Find_File_By_Name("f"), 1);
}

TEST_F(Tables, LoadsMessagesEventsAndLengths) {
  ProgramBuilder program;
  program.Header().lineLength = 8000;
  program.Event();
  const uint16_t broadcast = program.Event(true);
  program.Message(12, {Text("a", 3)});
  auto quote = program.Message(40, {Int16("n"), Text("b", 5).Array(2)});
  ASSERT_TRUE(Load(program));

  EXPECT_EQ(Program_Header().lineLength, 8000);
  EXPECT_EQ(Event_Flags(0), 0);
  // The builder's event number has to go through Map_Number to become the one Event_Flags
  // understands.
  EXPECT_EQ(Event_Flags(Map_Number(NumberKind::Event, broadcast)), kEventBroadcast);
  EXPECT_EQ(Get_Message_Def(1)->dataLength, 12);
  // Two messages were declared, but number 2 belongs to neither, so message numbers cannot be
  // taken as a plain count.
  EXPECT_EQ(Get_Message_Def(2), nullptr);
  std::span<char> area;
  // Messages share one space, laid out one after the other: a takes 3 bytes and n takes 2, so b
  // starts at 5, and its two elements of 5 bytes end the space at 15. The area is the whole space,
  // so the offset counts from its start.
  EXPECT_EQ(Global_Var_Desc(kMessageSpace, quote["b"].Ref().item, area)->offset, 5);
  EXPECT_EQ(area.size(), 15);
}

TEST_F(Tables, TheTemporaryAreaHasTwoBuffersAndHoldsOnlyWhatFits) {
  ProgramBuilder program;
  const uint16_t wide = program.Variable(Text("ancha", 100)).Ref().item;
  program.Temporary(kTruthType);
  ASSERT_TRUE(Load(program));

  Global_Area(kTemporarySpace)[0] = 'x';
  // The call returns the number of the buffer that was selected before. The second buffer starts
  // zeroed, and the first keeps its content while the other is in use.
  EXPECT_EQ(Select_Global_Area1(1), 0);
  EXPECT_EQ(Global_Area(kTemporarySpace)[0], 0);
  EXPECT_EQ(Select_Global_Area1(0), 1);
  EXPECT_EQ(Global_Area(kTemporarySpace)[0], 'x');
  std::span<char> area;
  // The area is sized for the truth value declared as temporary, so a text of 100 bytes does not
  // fit and has no description there.
  EXPECT_EQ(Global_Var_Desc(kTemporarySpace, wide, area), nullptr);
}

TEST_F(Tables, PathAliasesRedirectFilesByLogicalOrExternalName) {
  ProgramBuilder program;
  program.SequentialFile("clientes", {Byte("b")});
  program.SequentialFile("precios", {Byte("b")}).Def().externalName = "\\base\\viejo.dat";
  program.SequentialFile("tardio", {Byte("b")});
  ASSERT_TRUE(Load(program));
  // A later line for the same name replaces the earlier one, so "primero" is lost. Empty lines are
  // skipped, blanks and tabs separate the words, and a third word is ignored. Nothing after the
  // one-word line "solo" takes effect, which leaves tardio without an alias.
  test::Write_File("rutas",
                   "clientes primero\r\n\r\nclientes \t\\data\\x.dat sobra\r\n"
                   "\\viejo.dat nuevo.dat\r\nsolo\r\ntardio nunca\r\n");

  EXPECT_EQ(Read_Path_Aliases("RUTAS", "\\base"), RuntimeError::None);
  // A path that starts with a backslash gets the base in front, on either side of the line:
  // \viejo.dat becomes \base\viejo.dat and so matches the external name of file 2. The path
  // nuevo.dat has no backslash and stays as written.
  EXPECT_THAT(redirected_, ElementsAre(Pair(1, "\\base\\data\\x.dat"), Pair(2, "nuevo.dat")));
  EXPECT_EQ(File_Defs()[1].externalName, "nuevo.dat");
  EXPECT_EQ(Find_Path_Alias("tardio"), std::nullopt);
  EXPECT_EQ(Read_Path_Aliases("falta", ""), RuntimeError::AliasFileNotOpened);
  EXPECT_EQ(Read_Path_Aliases("", ""), RuntimeError::None);
}

}  // namespace
}  // namespace kiv::builder
