// Writes that a program was told had succeeded stay written when a later read in the same
// transaction meets a damaged page: the read fails, the file is kept aside as damage, and the
// records written before it are on the disk afterwards.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <optional>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "db/isam/page_sums.h"
#include "faults/walks/damage.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr int kRecords = 20000;
constexpr int kDamagedRecord = 15001;

struct Layout {
  const char* name;
  std::string firstVariableField;
};

const Layout kLayouts[] = {{"Fixed", ""}, {"Variable", "nota"}};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

FileHandle Declare(ProgramBuilder& program, const Layout& layout) {
  return program.File(
      StorageKind::Keyed, "cuentas",
      {ViewSpec{{Int32("numero"), Text("nota", 400)}, "", layout.firstVariableField}},
      {Key("numero")});
}

// Each record's note names it, so that the page that holds one can be found in the file.
Expr Note_Of(const Expr& number) { return Join({"<", number, ">"}); }
std::string Note_Of(int number) { return fmt::format("<{}>", number); }

// Garbles the page of the data file that holds the record.
void Damage_Page_Of(const fs::path& file, int number) {
  const std::string bytes = test::Read_File(file);
  const size_t at = bytes.find(Note_Of(number));
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(at, bytes.rfind(Note_Of(number)));
  Garble_Page(file, at / Page_Size_Of(bytes) + 1, 0, 4096);
}

// The stored bytes of every record whose serial is that or higher, read from outside as the next
// run would, through the layer that checks each page it reads.
std::vector<std::string> Stored_From(const fs::path& file, int64_t serial) {
  std::vector<std::string> found;
  sqlite3* database = nullptr;
  sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, isam::Page_Sums_Layer());
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(database, "SELECT bytes FROM records WHERE serial >= ? ORDER BY serial", -1,
                     &query, nullptr);
  sqlite3_bind_int64(query, 1, serial);
  while (sqlite3_step(query) == SQLITE_ROW) {
    found.emplace_back(static_cast<const char*>(sqlite3_column_blob(query, 0)),
                       sqlite3_column_bytes(query, 0));
  }
  sqlite3_finalize(query);
  sqlite3_close(database);
  return found;
}

class AcknowledgedWrites : public testing::TestWithParam<Layout> {
 protected:
  void Fill() {
    ProgramBuilder filler{"llenar"};
    const FileHandle file = Declare(filler, GetParam());
    const Expr number = filler.Variable(Int32("numero"));
    filler.Start([&](Code& code) {
      code.Open(file);
      code.For(number, 1, kRecords, [&] { code.Write(file, {number, Note_Of(number)}); });
      code.Print("lleno");
    });
    ASSERT_THAT(installation.Run(filler).printed, ElementsAre("lleno"));
  }

  test::Installation installation;
};

std::string Name_Of(const testing::TestParamInfo<Layout>& info) { return info.param.name; }

// A rewrite and an add, then a read of a record whose page fails its sum, all in one transaction:
// the read starts a rebuild, which must not take the two writes with it.
TEST_P(AcknowledgedWrites, SurviveAReadThatMeetsADamagedPage) {
  Fill();
  Damage_Page_Of(installation / "cuentas.dat", kDamagedRecord);

  ProgramBuilder program{"escribir"};
  const FileHandle file = Declare(program, GetParam());
  program.Start([&](Code& code) {
    code.OnError(500, 599, 2);  // warn, and go on
    code.Open(file);
    code.Read(file, file.Key().Equal({10}));
    code.Set(file["nota"], "cambiada");
    code.Rewrite(file);
    code.Print("reescrito");
    code.Write(file, {30000, Note_Of(30000)});
    code.Print("agregado");
    code.Read(file, file.Key().Equal({kDamagedRecord}));
    code.Print(Join({"leido ", file["numero"]}));
    code.Write(file, {30001, Note_Of(30001)});
    Flush_Files(code);
    code.Close(file);
    code.Print("fin");
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_THAT(result.printed, ElementsAre("reescrito", "agregado", "leido 30000", "fin"))
      << result.log;
  EXPECT_THAT(result.log, HasSubstr("Reading or writing failed [cuentas, 901]"));
  EXPECT_THAT(result.log, HasSubstr("cuentas.dat is damaged"));
  EXPECT_THAT(result.log, Not(HasSubstr("reports result  <903>")));

  const fs::path data = installation / "cuentas.dat";
  const std::vector<std::string> rewritten = Stored_From(data, 10);
  ASSERT_FALSE(rewritten.empty());
  EXPECT_THAT(rewritten.front(), HasSubstr("cambiada"));
  const std::vector<std::string> added = Stored_From(data, kRecords + 1);
  ASSERT_EQ(added.size(), 2U);
  EXPECT_THAT(added[0], HasSubstr(Note_Of(30000)));
  EXPECT_THAT(added[1], HasSubstr(Note_Of(30001)));
}

// An add that meets the damage cannot be kept, and takes its transaction with it: the add, the
// flush after it and the log say so, and name the file.
TEST_P(AcknowledgedWrites, ThatAFailedWriteTakesWithItAreToldOf) {
  Fill();
  Damage_Page_Of(installation / "cuentas.dat", kRecords);

  ProgramBuilder program{"escribir"};
  const FileHandle file = Declare(program, GetParam());
  program.Start([&](Code& code) {
    code.OnError(500, 599, 2);
    code.Open(file);
    code.Read(file, file.Key().Equal({10}));
    code.Set(file["nota"], "cambiada");
    code.Rewrite(file);
    code.Print("reescrito");
    code.Write(file, {30000, Note_Of(30000)});
    Flush_Files(code);
    code.Close(file);
    code.Print("fin");
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_THAT(result.printed, ElementsAre("reescrito", "fin"));
  EXPECT_THAT(result.log, HasSubstr("The record could not be written [cuentas, 901]"));
  EXPECT_THAT(result.log,
              HasSubstr("Keyed file cuentas.dat: the last 1 writes, told done, are lost"));
  EXPECT_THAT(result.log, HasSubstr("Reading or writing failed [cuentas, 903]"));
  EXPECT_THAT(Stored_From(installation / "cuentas.dat", 10).front(), Not(HasSubstr("cambiada")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, AcknowledgedWrites, testing::ValuesIn(kLayouts), Name_Of);

}  // namespace
}  // namespace kiv::builder
