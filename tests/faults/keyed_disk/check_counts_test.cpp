// The operator's check compares what it can of a keyed file, its keys' entries, its records and
// the count that it keeps, and says what it found: entries put back from before the last adds, as
// a disk that returns an old copy of a page does, hold fewer records than the file counts.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include "builder/builtins.h"
#include "db/isam/page_sums.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kRecords = 100;
constexpr int kLost = 6;

FileHandle Declare(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Int32("otro")}, Key("numero"), Key("otro"));
}

TEST(CheckCounts, EntriesThatHoldFewerRecordsThanTheFileCountsAreTold) {
  test::Installation installation;
  ProgramBuilder filler{"llenar"};
  const FileHandle file = Declare(filler);
  const Expr number = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(file);
    code.For(number, 1, kRecords, [&] { code.Write(file, {number, 1000 - number}); });
    code.Close(file);
  });
  ASSERT_EQ(installation.Run(filler).exitCode, 0);

  ProgramBuilder program;
  Declare(program);
  const test::RunResult sound = installation.Run(program, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(sound.log, HasSubstr("CHK: cuentas, validando"));
  EXPECT_THAT(sound.log, Not(HasSubstr("QXC: "))) << sound.log;

  // The entries of the last adds are gone, on every key, and nothing else is.
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open_v2((installation / "cuentas.dat").c_str(), &database,
                            SQLITE_OPEN_READWRITE, isam::Page_Sums_Layer()),
            SQLITE_OK);
  const std::string removal =
      "DELETE FROM entries WHERE serial > " + std::to_string(kRecords - kLost);
  EXPECT_EQ(sqlite3_exec(database, removal.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);

  const test::RunResult check = installation.Run(program, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(check.log, HasSubstr("CHK: cuentas, validando"));
  for (const int key : {1, 2}) {
    EXPECT_THAT(check.log, HasSubstr(fmt::format("QXC: La clave {} tiene {} registros y el "
                                                 "archivo cuenta {}",
                                                 key, kRecords - kLost, kRecords)))
        << check.log;
  }
  EXPECT_THAT(check.log, Not(HasSubstr("El archivo tiene"))) << "the records are all there";

  // The count itself is wrong as well: the records, walked by their serials, say so.
  ASSERT_EQ(sqlite3_open_v2((installation / "cuentas.dat").c_str(), &database,
                            SQLITE_OPEN_READWRITE, isam::Page_Sums_Layer()),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, "UPDATE counters SET records = records + 3", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  const test::RunResult miscounted = installation.Run(program, {.arguments = {"QZCTCHK=cuentas"}});
  EXPECT_THAT(miscounted.log,
              HasSubstr(fmt::format("QXC: El archivo tiene {} registros y cuenta {}", kRecords,
                                    kRecords + 3)))
      << miscounted.log;
}

}  // namespace
}  // namespace kiv::builder
