// Damaged programs end in numbered errors. The sweeps matter most under the sanitizers.
#include "loading.h"
#include "qz/program/chart_def.h"
#include "qz/program/format/records.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using Damage = Loading;

// This comes to 311296 bytes, which the sweep over the program file crosses in one step.
constexpr size_t kMapsSize = 2 * (3 * 8192 + 2 * 65536);

// Fills the tables that the loader reads, so that cuts and spoilt bytes hit real entries and not
// just empty counts.
void Declare_One_Of_Everything(ProgramBuilder& program) {
  auto file = program.KeyedFile("bonos", {Text("isin", 12), Decimal("precio", 7, 4)}, Key("isin"));
  file.AddAliasView();
  file.AddTrigger(TriggerTime::Before, TriggerOperation::Delete, [](Code&) {});
  program.SelectionGroup("caros", file, file["precio"] > 100, {"precio"});
  program.Variable(Int32("serie").Array(4));
  program.Message(1, {Text("aviso", 8)});
  program.Event(true);
}

TEST_F(Damage, EachFaultHasItsNumber) {
  struct Case {
    const char* what;
    int error;
    // Lambdas without captures convert to this plain pointer, and their auto parameters take the
    // types named here.
    void (*spoil)(ProgramBuilder&, StorageDef&);
  };
  // The program below has one file whose record is a single four-byte integer. An offset of 1
  // therefore ends at byte 5, beyond the record, and a key length of 3 is one byte short.
  const Case cases[] = {
      {"first marker", 3159, [](auto& program, auto&) { program.Header().firstMarker = 'x'; }},
      {"second marker", 3108, [](auto& program, auto&) { program.Header().secondMarker = 'x'; }},
      {"huge area", 3160, [](auto& program, auto&) { program.Variable(Text("t", 1 << 30)); }},
      {"field beyond the record", 3112,
       [](auto&, auto& file) { file.views[0].fields[0].offset = 1; }},
      {"integer shorter than its type", 3112,
       [](auto&, auto& file) { file.views[0].fields[0].length = 2; }},
      {"view beyond the file's record", 3112,
       [](auto&, auto& file) { file.views[0].recordLength = 5; }},
      {"segment beyond the record", 3112,
       [](auto&, auto& file) { file.keys[0].segments[0].offset = 1; }},
      {"segment of no field", 3112, [](auto&, auto& file) { file.keys[0].segments[0].field = 2; }},
      {"key shorter than its segments", 3112, [](auto&, auto& file) { file.keys[0].length = 3; }},
      {"alias of no view", 3112, [](auto&, auto& file) { file.aliasViews = {2}; }},
      {"message beyond its area", 3115,
       [](auto& program, auto&) { program.Message(1, {Byte("b")}).Def().dataLength = 2; }},
      {"message with a foreign item", 3115,
       [](auto& program, auto&) { program.Message(1, {Byte("b")}).Def().itemCount = 2; }},
  };
  for (const Case& fault : cases) {
    ProgramBuilder program;
    fault.spoil(program, program.MemoryFile("f", {Int32("n")}, Key("n")).Storage());
    LoadImage(program.Files()[program.ProgramFileName()]);
    ASSERT_FALSE(errors_.empty()) << fault.what;
    // Only the first error is compared, because LoadTables carries on after a failed step and may
    // raise more.
    EXPECT_EQ(errors_.front(), fault.error) << fault.what;
  }
}

TEST_F(Damage, SurvivesAnyCutOrSpoiltByteOfAProgramFile) {
  ProgramBuilder program;
  Declare_One_Of_Everything(program);
  const std::string image = program.Files()[program.ProgramFileName()];
  // The intact image must load, or the refusals below would prove nothing.
  ASSERT_TRUE(LoadImage(image));
  const size_t mapsStart = 4 + 92 + 4;
  // The sweep stops before the last ObjectId and the name prueba, whose closing zero is counted by
  // sizeof.
  const size_t objectNames = image.size() - sizeof(ObjectId) - sizeof "prueba";

  // At mapsStart, byte 100, the first byte of the maps is tried and the rest are skipped.
  for (size_t at = 0; at < objectNames; at += at == mapsStart ? kMapsSize : 1) {
    EXPECT_FALSE(LoadImage(image.substr(0, at))) << "cut at " << at;
    std::string spoilt = image;
    // Inverting all bits always changes the byte, but the new value may still be a valid one. So
    // the load's result is not checked, only that the loader copes with it.
    spoilt[at] = static_cast<char>(~spoilt[at]);
    LoadImage(spoilt);
  }
}

TEST_F(Damage, SurvivesAnyCutOrSpoiltByteOfAModule) {
  ProgramBuilder program;
  auto menu = program.Object("menu", ObjectClass::Menu).OnKey(1, [](Code&) {});
  menu.Menu().entries.resize(1);
  auto chart = program.Object("curva", ObjectClass::Container, ObjectKind::Chart).Add(menu);
  chart.Chart().series.emplace_back().lines.resize(1);
  auto procedure = program.Procedure("p", [](Code& code) { code.Local(Int32("n")); });
  ASSERT_TRUE(Load(program));
  const std::string module = program.Files()["d0001.fed"];

  const auto loadsWithoutError = [&](const std::string& bytes) {
    fs::remove("prueba/d0001.fed");
    test::Write_File("prueba/d0001.fed", bytes);
    // Objects already in memory would hide the new bytes. Marking the module and releasing its
    // objects makes the calls below read the file again.
    Mark_Module_Reload(1);
    Release_Marked_Objects();
    // Cleared after the release, so that only errors from the three loads below count.
    errors_.clear();
    Get_Object_Def(menu.Id());
    Get_Object_Def(chart.Id());
    Get_Procedure_Code(procedure.id);
    return errors_.empty();
  };
  ASSERT_TRUE(loadsWithoutError(module));
  for (size_t at = 0; at < module.size(); ++at) {
    EXPECT_FALSE(loadsWithoutError(module.substr(0, at))) << "cut at " << at;
    std::string spoilt = module;
    spoilt[at] = static_cast<char>(~spoilt[at]);
    loadsWithoutError(spoilt);
  }
}

TEST_F(Damage, ALocalBeyondItsBufferSpoilsTheProcedure) {
  ProgramBuilder program;
  auto procedure = program.Procedure("p", [](Code& code) { code.Local(Int32("n")); });
  // The Int32 local needs four bytes. The tables still load with this fault, which shows up only
  // when the procedure's code is fetched.
  program.Def(procedure).localsSize = 3;
  ASSERT_TRUE(Load(program));

  EXPECT_EQ(Get_Procedure_Code(procedure.id), nullptr);
  EXPECT_THAT(errors_, ElementsAre(3134));
}

// An object at 0 whose phase entry, at 56, has one child member, at 76; and one more pointer.
Record Object_With_Pointer(uint32_t slot, uint64_t target) {
  ByteWriter body;
  body.Zeros(100).WriteAt<uint64_t>(48, 56).WriteAt<uint64_t>(68, 76).WriteAt(77,
                                                                              MemberKind::Child);
  body.WriteAt(slot, target);
  std::vector<uint32_t> relocations = {48, 68, slot};
  // The extra slot may fall between the other two, as 60 does between 48 and 68, and sorting keeps
  // the list ascending.
  std::ranges::sort(relocations);
  return {std::make_shared<const std::string>(body.Take()), relocations};
}

TEST(DamagedRecord, CyclesAreRefused) {
  // An extra pointer to 0 is accepted at this slot, so the refusals below come from where the
  // pointer sits and leads, not from its mere presence.
  EXPECT_TRUE(Decode_Object(Object_With_Pointer(8, 0)));
  EXPECT_FALSE(Decode_Object(Object_With_Pointer(60, 56))) << "a phase entry follows itself";
  EXPECT_FALSE(Decode_Object(Object_With_Pointer(84, 76))) << "a member follows itself";
  EXPECT_FALSE(Decode_Object(Object_With_Pointer(92, 0))) << "an object holds itself";
}

TEST(DamagedRecord, PointersMustLieAndLeadInside) {
  const auto loads = [](const Record& record) {
    ByteWriter file;
    Save_Record(file, record);
    ByteReader reader(file.View());
    return Load_Record(reader).has_value();
  };
  // The body has 100 bytes, so 99 is the last offset inside it and 101 lies outside.
  Record record = Object_With_Pointer(8, 99);
  EXPECT_TRUE(loads(record));
  EXPECT_FALSE(loads(Object_With_Pointer(8, 101)));
  // An eight-byte pointer at 93 would end at 101, one byte past the body, whatever it holds.
  record.relocations.push_back(93);
  EXPECT_FALSE(loads(record));
}

}  // namespace
}  // namespace kiv::builder
