// SQL files against a real server.
#include "db/sql/sql_files.h"

#include <gmock/gmock.h>

#include "db/record_hooks.h"
#include "db/sql/mysql_config.h"
#include "db/sql/sql_base.h"
#include "db/support/record_files.h"
#include "db/support/storage_contract.h"
#include "support/programs/run.h"
#include "support/servers/mariadb.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using test::Records;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The server numbers rows through UniqueNumber, so the tests write 0 or an empty value there. The
// name is field 2, which Field(2) and All(2) read back.
const Items kClientFields = {Decimal("UniqueNumber", 9), Text("nombre", 24), Text("plaza", 2)};

TEST(MySqlConfig, IsReadFromEitherPlace) {
  EXPECT_FALSE(Read_MySql_Config());
  // One file covers the parsing rules: names match in any case, a line that starts with a
  // semicolon is skipped, a space can stand for the equals sign, 3307x gives 3307, and a value
  // ends at its first space. The database is not set and takes its default.
  test::Write_File("objetos/mysql.cnf", "Host=db1\r\n;user=no\nport 3307x\nuser = a b\nother=1");
  fs::create_directories("a/b");
  // The reader now runs two directories below the one that holds objetos, and still has to find
  // the settings.
  fs::current_path("a/b");
  const MySqlConfig config = Read_MySql_Config().value();
  EXPECT_EQ(std::tie(config.host, config.port, config.user, config.database),
            std::tuple("db1", 3307, "a", "corvanedb"));
}

// With no settings the mirror still opens, writes and walks its records in memory, while opening
// the table takes its failure branch.
TEST(WithoutSettings, AMirroredFileIsAMemoryFileAndATableCannotBeOpened) {
  ProgramBuilder program;
  const FileHandle table = program.SqlFile("tabla", kClientFields);
  const FileHandle mirror = program.File(StorageKind::MemoryOverSql, "copia", {{kClientFields}});
  program.Start([&](Code& code) {
    code.Open(table, [&] { code.Print("no table"); });
    code.Open(mirror);
    code.Write(mirror, {0, "ana"});
    code.ForEachRecord(mirror, [&] { code.Print(mirror["nombre"]); });
  });
  EXPECT_THAT(test::Printed(program), ElementsAre("no table", "ana"));
}

class SqlProgram : public testing::Test {
 protected:
  // The settings go into the installation's directory, where the program runs. The members are
  // already built when this body starts, so the server and the directory both exist.
  SqlProgram() { server.WriteSettings(installation.Directory()); }

  test::MariaDb server;
  test::Installation installation;
  ProgramBuilder program;
};

// The data is picked to break a statement that is put together carelessly: a column called KEY,
// and a name with quotes, a backslash, a percent sign and a comment mark. The table's name is the
// last part of the path in lower case, so Datos\Clientes becomes clientes.
TEST_F(SqlProgram, StoresEveryTypeAndNoValueChangesAStatement) {
  const FileHandle file = program.SqlFile(
      "Datos\\Clientes",
      {UInt32("UniqueNumber"), Text("KEY", 30), Decimal("saldo", 10, 8), UInt32("grande"),
       Double("tasa"), Date("alta"), Text("lista", 2).Array(2), Text("nota", 300)},
      Key("KEY"), Key("nota").Duplicates());
  const char* name = "Ñu '); DROP--\\ \"50%\"";
  program.Start([&](Code& code) {
    code.Open(file);
    code.Set(file["lista"][1], "A");
    code.Set(file["lista"][2], "BC");
    code.Write(file, {0, name, Number("-1234567890.12345678"), Number("4000000000"), Number("0.25"),
                      DateValue("20240229")});
    // No new values are given, so the record in hand is written again with the same KEY, which is
    // unique, and the branch runs.
    code.Write(file, {}, [&] { code.Print("duplicate"); });
    code.Close(file);
    // Closing and opening again makes the reads below find the row by its key rather than use the
    // record left in hand.
    code.Open(file);
    // A percent sign is an ordinary character in a key. Taken as a pattern it would match the row
    // just written.
    code.Read(file, file.Key().Equal({"%"}), [&] { code.Print("no wildcard"); });
    code.Read(file, file.Key().Equal({name}));
    for (const char* field : {"KEY", "saldo", "grande", "alta"}) code.Print(file[field]);
    code.Print(Join({file["lista"][1], "|", file["lista"][2]}));
    code.If(file["tasa"] == Number("0.25"), [&] { code.Print("same rate"); });
    // An emptied date has to reach the server as NULL, as the query below shows for alta.
    code.Set(file["alta"], "");
    code.Rewrite(file);
  });
  const test::RunResult result = installation.Run(program, {.trace = "ID"});
  EXPECT_THAT(result.printed, ElementsAre("duplicate", "no wildcard", name, "-1234567890.12345678",
                                          "4000000000", "20240229", "A|BC", "same rate"));
  EXPECT_THAT(result.log, HasSubstr("USER = operador PASSWORD = "));
  // The trace names the user but must leave the password out.
  EXPECT_THAT(result.log, Not(HasSubstr(test::MariaDb::kPassword)));
  // An array is kept in one column with a caret after each element, so A and BC are stored as
  // A^BC^. The text that was not set is NULL.
  EXPECT_THAT(server.Query("SELECT * FROM clientes"),
              ElementsAre(std::string("1\t") + name +
                          "\t-1234567890.12345678\t4000000000\t0.25\tNULL\tA^BC^\tNULL"));
  // Decimal(10, 8) means ten digits before the point and eight after, hence decimal(18,8). An
  // unsigned number that is not the row number gets a bigint, and arrays and the 300-character
  // text become blobs.
  EXPECT_THAT(server.Query("SELECT column_type FROM information_schema.columns WHERE table_name = "
                           "'clientes' ORDER BY ordinal_position"),
              ElementsAre("int(10) unsigned", "char(30)", "decimal(18,8)", "bigint(20) unsigned",
                          "double", "char(8)", "blob", "blob"));
}

// The group holds rosa and ana, whose plaza is the same, so they come in the order they were
// written. The later walk over the file uses the first key and gives ana before rosa; luis is
// outside the group and already deleted by then.
TEST_F(SqlProgram, WalksAndChangesAGroup) {
  const FileHandle file =
      program.SqlFile("clientes", kClientFields, Key("nombre"), Key("plaza").Duplicates());
  const ViewHandle north = program.KeyGroup("norte", file.Key(2), {"N"});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {0, "rosa", "N"});
    code.Write(file, {0, "ana", "N"});
    code.Write(file, {0, "luis", "S"});
    code.Activate(north);
    code.ForEachRecord(north, [&] { code.Print(file["nombre"]); });
    code.Deactivate(north);
    code.Delete(file, file.Key().Equal({"luis"}));
    code.ForEachRecord(file, [&] { code.Print(file["nombre"]); });
  });
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("rosa", "ana", "ana", "rosa"));
}

TEST_F(SqlProgram, AMirroredFileChangesItsOwnRowAndNoOther) {
  // The table is made by hand, so its columns are not those the program would create, and the rows
  // are numbered 1 to 3.
  server.Query(
      "CREATE TABLE clientes(UniqueNumber INT AUTO_INCREMENT PRIMARY KEY, nombre CHAR(8), l BLOB);"
      "INSERT INTO clientes(nombre, l) VALUES('ana', 'a^b^^'), ('luis', NULL), ('rosa', NULL)");
  const std::vector<ViewSpec> views = {
      {{Int32("UniqueNumber"), Text("nombre", 8), Text("l", 2).Array(2)}}};
  const FileHandle file =
      program.File(StorageKind::MemoryOverSql, "clientes", views, {Key("nombre")});
  const FileHandle absent = program.File(StorageKind::MemoryOverSql, "ausente", views);
  program.Start([&](Code& code) {
    // A mirror whose table does not exist fails to open and creates nothing: SHOW TABLES at the
    // end lists just clientes.
    code.Open(absent, [&] { code.Print("absent"); });
    code.Open(file);
    code.Delete(file, file.Key().Equal({"luis"}));
    code.Read(file, file.Key().Equal({"ana"}));
    code.Print(file["l"][1]);
    code.Set(file["nombre"], "anita");
    code.Rewrite(file);
    // The server gives this row number 4. The mirror has to take that number over, because the
    // rewrite that follows must find row 4 to turn eva into evita.
    code.Write(file, {0, "eva"});
    code.Set(file["nombre"], "evita");
    code.Rewrite(file);
  });
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("absent", "a"));
  EXPECT_THAT(server.Query("SELECT UniqueNumber, nombre FROM clientes"),
              ElementsAre("1\tanita", "3\trosa", "4\tevita"));
  EXPECT_THAT(server.Query("SHOW TABLES"), ElementsAre("clientes"));
}

// Opening the SQL file works because the table is listed, and the failure comes with the first
// query. The mirror reads all its rows on opening, so there the open itself fails.
TEST_F(SqlProgram, TheTraceTellsWhichReadFailed) {
  // The server lists the view, and every query on it fails.
  server.Query(
      "CREATE TABLE gone(UniqueNumber INT, nombre CHAR(24), plaza CHAR(2));"
      "CREATE VIEW clientes AS SELECT * FROM gone; DROP TABLE gone");
  const FileHandle file = program.SqlFile("clientes", kClientFields, Key("nombre"));
  const FileHandle mirror =
      program.File(StorageKind::MemoryOverSql, "clientes", {{kClientFields}}, {Key("nombre")});
  const Expr cursor = program.Variable(Position("cursor"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.Read(file, Next(), [&] { code.Print("no next"); });
    code.SavePosition(file, cursor, [&] { code.Print("no position"); });
    code.Close(file);
    code.Open(mirror, [&] { code.Print("no copy"); });
  });
  const test::RunResult result = installation.Run(program, {.trace = "I"});
  EXPECT_THAT(result.printed, ElementsAre("no next", "no position", "no copy"));
  // Each label stops before the server's own message, so the check does not depend on its wording.
  for (const char* label :
       {"SQL Read Rec: SELECT * FROM `clientes` WHERE TRUE ORDER BY UniqueNumber LIMIT 1, Error: ",
        "SQL command(max query): SELECT MAX(UniqueNumber) FROM `clientes` WHERE",
        "SQL command(count rec): SELECT 1 FROM `clientes` LIMIT 1,  Error: ",
        "SQL Read Memory: SELECT * FROM `clientes`, Error: "}) {
    EXPECT_THAT(result.log, HasSubstr(label));
  }
  EXPECT_THAT(result.log, Not(HasSubstr("SQL command: SELECT")));
}

TEST(SqlTable, BehavesAsEveryKindMust) {
  test::MariaDb server;
  server.WriteSettings(".");
  Install_Sql_Files();
  ProgramBuilder program;
  const FileHandle file = program.SqlFile("cuentas", kClientFields, Key("nombre"));
  const test::DeclaredFiles declared{{file}};
  test::Expect_Common_Behaviour(file, 2);
  // Runs while the server is still up, since the locals are destroyed after this line.
  Release_Sql_Instance();
}

// Works in the test's own process on one table seen in two ways: file reads and writes it
// directly, and mirror holds a copy in memory. Opening records creates the table, which lets tests
// insert rows by plain queries at once.
class SqlFile : public testing::Test {
 protected:
  SqlFile() {
    server.WriteSettings(".");
    Install_Sql_Files();
    EXPECT_EQ(records.Open(), None);
  }
  // A test's hooks reach its own locals.
  ~SqlFile() override {
    // The connection goes before the server does: this body runs first and the members are
    // destroyed after it.
    Release_Sql_Instance();
    Record_Hooks() = {};
  }

  // Any failure reads as none, so a test that must tell one error from another calls Find itself.
  std::string Found(std::string_view value, ReadMode mode, int key = 1) const {
    return Failed(records.Find(value, mode, key)) ? "none" : records.Field(2);
  }

  test::MariaDb server;
  ProgramBuilder program;
  const FileHandle file = program.SqlFile("clientes", kClientFields, Key("nombre").Duplicates(),
                                          Key(Descending("plaza"), "nombre"));
  const FileHandle mirror = program.File(StorageKind::MemoryOverSql, "clientes", {{kClientFields}},
                                         {Key("plaza").Duplicates()});
  const test::DeclaredFiles declared{{file, mirror}};
  const Records records{file};
};

// Rows with equal keys follow their row number. On the first key NULL names lead: 2, 5, 7, then a
// is 4, b is 1 and 3, and c is 6. The second key runs plaza downwards, S, N, M and then NULL, with
// names upwards inside each. Walking back must give the exact reverse; a step that compared the
// key alone would skip rows or repeat them.
TEST_F(SqlFile, StepsThroughEmptyAndEqualKeysInBothDirections) {
  server.Query(
      "INSERT INTO clientes(nombre, plaza) VALUES('b','N'), (NULL,'S'), ('b','M'), ('a',NULL),"
      "(NULL,NULL), ('c','S'), (NULL,'S')");
  const auto walk = [&](int key, ReadMode first, ReadMode step) {
    std::string numbers;
    // The walk stops at the first failed read, and each number is one digit, so the string is the
    // order of the rows.
    for (ReadMode mode = first; !Failed(records.Find("", mode, key)); mode = step)
      numbers += std::to_string(records.Position().number);
    return numbers;
  };
  EXPECT_EQ(walk(1, ReadMode::First, ReadMode::Next), "2574136");
  EXPECT_EQ(walk(1, ReadMode::Last, ReadMode::Previous), "6314752");
  EXPECT_EQ(walk(2, ReadMode::First, ReadMode::Next), "2761354");
  EXPECT_EQ(walk(2, ReadMode::Last, ReadMode::Previous), "4531672");
}

TEST_F(SqlFile, SearchesByKey) {
  for (const char* name : {"d_1", "b2", "b1", "dx", "e\\!"}) records.Append({"", name});
  // An equal search matches the start of a key and takes the first match in key order, so b finds
  // b1 although b2 was added earlier.
  EXPECT_EQ(Found("b", ReadMode::KeyEqual), "b1");
  EXPECT_EQ(Found("b", ReadMode::KeyNearest), "b2");
  // An underscore stands for itself; as a wildcard it would match any of the names.
  EXPECT_EQ(Found("_", ReadMode::KeyEqual), "none");
  EXPECT_EQ(Found("d_", ReadMode::KeyEqual), "d_1");
  EXPECT_EQ(Found("e\\!", ReadMode::KeyEqual), "e\\!");
  EXPECT_EQ(Found("b2", ReadMode::KeyAtLeast), "b2");
  EXPECT_EQ(Found("a", ReadMode::KeyAtLeast), "b1");
  EXPECT_EQ(Found("f", ReadMode::KeyAtLeast), "none");
  EXPECT_EQ(Found("b1", ReadMode::KeyAtMost), "b1");
  // No key is c, so the greatest one below it answers, which is b2.
  EXPECT_EQ(Found("c", ReadMode::KeyAtMost), "b2");
  EXPECT_EQ(Found("a", ReadMode::KeyAtMost), "none");
}

TEST_F(SqlFile, ChangesTheRowInHandAndTellsOtherNodes) {
  test::Texts events;
  // Notes each event as its operation and row number. Rows that a test inserts by a plain query do
  // not pass through here.
  Record_Hooks().broadcastRecordEvent = [&](RecordChangeOp event, FileNumber, uint32_t row) {
    events.push_back(std::to_string(static_cast<int>(event)) + ':' + std::to_string(row));
  };
  server.Query("INSERT INTO clientes VALUES(1234567, 'otro', 'N'), (12345677, 'ajeno', 'N')");
  ASSERT_EQ(records.Read(ReadMode::Last), None);
  // The number in hand, 12345677, is passed along, but the new row gets 12345678: the server's
  // number replaces the one given. The rewrite and the delete that follow must both act on that
  // new row.
  EXPECT_EQ(records.Append({records.Field(), "nuevo"}), None);
  EXPECT_EQ(Rewrite_Record(records.file, records.view), None);
  EXPECT_EQ(records.Delete(), None);
  EXPECT_THAT(events, ElementsAre("1:12345678", "3:12345678", "2:12345678"));
  EXPECT_THAT(server.Query("SELECT nombre FROM clientes ORDER BY 1"), ElementsAre("ajeno", "otro"));
  // There is no row 99, and a rewrite that finds no row counts as failed.
  EXPECT_EQ(records.Rewrite({"99", "nadie"}), WriteRecordFailed);

  // Of two rows with one key, a mirror deletes the one that it holds.
  const Records copy(mirror);
  // The copy is loaded here, after the changes above, and holds two rows whose plaza is N.
  ASSERT_EQ(copy.Open(), None);
  copy.Read(ReadMode::Last);
  const std::string deleted = copy.Field(2);
  EXPECT_EQ(copy.Delete(), None);
  EXPECT_THAT(server.Query("SELECT nombre FROM clientes"), ElementsAre(Not(deleted)));
}

TEST_F(SqlFile, IsEmptiedRenamedErasedAndCommanded) {
  EXPECT_EQ(File_Exists(records.file), None);
  EXPECT_EQ(Create_File(records.file), StorageUnavailable);
  // Sql_Command answers 0 for success and 1 for failure. A SELECT is turned away whatever its case
  // and leading blanks.
  EXPECT_EQ(Sql_Command("  SeLeCt 1"), 1);
  EXPECT_EQ(Sql_Command("nonsense"), 1);
  EXPECT_EQ(Sql_Command("CHECK TABLE clientes"), 0);  // its rows must not block the next
  EXPECT_EQ(Sql_Command("INSERT INTO clientes(nombre) VALUES('ana')  \r"), 0);
  EXPECT_THAT(records.All(2), ElementsAre("ana"));
  EXPECT_EQ(Empty_File(records.file), None);
  EXPECT_TRUE(Is_View_Empty(records.file, records.view));
  // The directory is dropped and the rest put in lower case, while the backtick stays in the name
  // and so must be quoted in the statement. The declaration keeps the name clientes, which is why
  // the file is then missing and can be created again.
  EXPECT_EQ(Rename_File(records.file, "x/Otra`"), None);
  EXPECT_EQ(File_Exists(records.file), FileNotFound);
  EXPECT_EQ(Create_File(records.file), None);
  EXPECT_EQ(Delete_File(records.file), None);
  EXPECT_THAT(server.Query("SHOW TABLES"), ElementsAre("otra`"));
}

TEST_F(SqlFile, NothingSucceedsWithTheServerGone) {
  // Leaves a row in hand, so that the rewrite and the delete below have something to act on.
  records.Append({"", "ana"});
  const Records copy(mirror);
  ASSERT_EQ(copy.Open(), None);
  server.Stop();

  EXPECT_EQ(Append_Record(records.file, 1), WriteRecordFailed);
  EXPECT_EQ(Rewrite_Record(records.file, 1), WriteRecordFailed);
  EXPECT_EQ(records.Delete(), DeleteRecordFailed);
  // A table that cannot be read is no empty table.
  EXPECT_EQ(records.Read(ReadMode::First), ReadWriteFailed);
  EXPECT_EQ(records.Find("ana"), ReadWriteFailed);
  EXPECT_EQ(Reread_Record(records.file, 1), ReadWriteFailed);
  EXPECT_EQ(Empty_File(records.file), GeneralFailure);
  EXPECT_EQ(Sql_Command("DO 1"), 1);
  // A mirror's change must fail with the server's, or the memory copy would hold what the table
  // does not.
  EXPECT_EQ(copy.Append({"", "eva"}), WriteRecordFailed);
  EXPECT_EQ(copy.Rewrite({"", "eve"}), WriteRecordFailed);
  EXPECT_EQ(copy.Delete(), DeleteRecordFailed);

  Release_Sql_Instance();
  for (const Records& closed : {records, copy}) {
    closed.Close();
    EXPECT_EQ(closed.Open(), OpenFailed);
  }
}

}  // namespace
}  // namespace kiv::builder
