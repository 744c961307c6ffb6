// A save of a persistent memory file's image that fails is told to the program by the statement
// that made it, and the file keeps its records; a later close that saves them says how it went.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "builder/remote.h"
#include "faults/image_saves/image_programs.h"
#include "platform/bytes.h"
#include "support/cluster/cluster.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

// Binding the file to an array lets go of its image, which is saved first: when that fails the
// file keeps its records, and stays persistent.
TEST_F(ImageSaves, ABindingToAnArrayWhoseSaveFailsKeepsTheRecords) {
  ASSERT_EQ(installation.Run(filling.program).exitCode, 0);
  Balances binding("ligar");
  const Expr array = binding.program.Variable(Text("lista", 50).Array(2).TypeFlags(0x2000));
  binding.StartAdding(kRecords + 1, kRecords + 1, "ligar", [&](Code& code) {
    Associate(code, binding.file, array, [&] {
      code.Print(Join({"ASSOCIATE FAILED: ", binding.last}));
    });
    binding.Count(code);
    binding.CloseOrPrintError(code);
  });
  const test::RunResult result =
      installation.Run(binding.program, {.environment = test::Sync_Failing_Once(".tmp")});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("ASSOCIATE FAILED: "), HasSubstr("[saldos, 1117]")),
                          std::to_string(kRecords + 1)))
      << result.log;
  EXPECT_THAT(Counted(), ElementsAre(std::to_string(kRecords + 1)));
}

// With no image yet, on a full disk, the close fails as any save's on one does: no image can be
// made to hold while the save takes its turn, and none to put in its place.
TEST_F(ImageSaves, AFirstSaveOnAFullDiskIsTheClosesError) {
  Balances first("primero");
  first.StartAdding(1, 5, "primero", [&](Code& code) { first.CloseOrPrintError(code); });
  const test::RunResult result =
      installation.Run(first.program, {.environment = test::Uncreatable_Files("persistentes_s/")});
  EXPECT_THAT(result.printed,
              ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                HasSubstr("The file could not be closed [saldos, 112]"))))
      << result.log;
  EXPECT_THAT(result.log,
              HasSubstr("Table saldos, (save) failed with error 112, the earlier image stays"));
}

// A program that serves itself the bonds of its keyed file, and keeps a persistent copy that a
// query empties first.
struct Copies : test::ClusterNode {
  FileHandle DeclareCopy() {
    const FileHandle file =
        program.MemoryFile("copia", {Int16("id"), Text("plaza", 2), Int32("precio")}, Key("id"));
    file.Storage().attributes = StorageDef::kRemote | StorageDef::kPersistent;
    file.Storage().fileCode = kSharedCode;
    return file;
  }
  FileHandle DeclareBonds() {
    const FileHandle file = program.KeyedFile(
        "bonos", {Binary("reservado", 4), Int16("id"), Text("plaza", 2), Int32("precio")},
        Key("id"));
    file.Storage().fileCode = kSharedCode;
    return file;
  }

  static constexpr uint16_t kSharedCode = 21;
  const FileHandle copy = DeclareCopy();
  const FileHandle bonds = DeclareBonds();
};

// A query that empties the copy first saves its image first: where that fails the query is not
// sent, and the copy keeps its records.
TEST(ToldSaves, AQueryThatEmptiesAFileWhoseSaveFailsIsNotSent) {
  Copies node;
  const test::Step fill = node.Doing([&](Code& code) {
    code.Open(node.bonds);
    for (int id = 1; id <= 3; ++id) code.Write(node.bonds, {"", id, "CL", id * 10});
    code.Close(node.bonds);
    code.Open(node.copy);
    code.Write(node.copy, {99, "AR", 990});
  });
  const test::Step query = node.Asking([&](Code& code) {
    Request(code, {.view = node.copy, .alias = node.bonds, .loopback = true},
            [&] { node.Answer(code, "no enviada"); });
    On_Query(code, QueryEvent::End, [&] { node.Answer(code, "llegada"); });
  });
  const test::Step list = node.Asking([&](Code& code) {
    code.ForEachRecord(node.copy, [&] { node.Note(code, {node.copy["id"], ","}); });
    node.AnswerNotes(code);
  });
  node.Start({.environment = test::Unsyncable_Files("persistentes/.kiv-")});
  fill();
  EXPECT_EQ(query(), "no enviada");
  EXPECT_EQ(list(), "99,");
  EXPECT_THAT(node.Finish().log,
              HasSubstr("Table copia, (save) failed with error 1117, the earlier image stays"));
}

// A query that could not be sent after the copy's image was saved leaves the copy as it was, and
// what the program changes in it afterwards is saved at the close like any other change.
TEST(ToldSaves, ChangesAfterAQueryThatCouldNotBeSentAreSaved) {
  Copies node;
  const test::Step fill = node.Doing([&](Code& code) {
    code.Open(node.copy);
    code.Write(node.copy, {99, "AR", 990});
  });
  // No message has room for a filter this long.
  const std::string tooLong(4000, 'x');
  const test::Step query = node.Asking([&](Code& code) {
    Request(code,
            {.view = node.copy,
             .alias = node.bonds,
             .loopback = true,
             .filter = Where(node.bonds, 3, '=', tooLong)},
            [&] { node.Answer(code, "no enviada"); });
    On_Query(code, QueryEvent::End, [&] { node.Answer(code, "llegada"); });
  });
  const test::Step change = node.Doing([&](Code& code) {
    code.Read(node.copy, node.copy.Key().Equal({99}));
    code.Set(node.copy["precio"], 991);
    code.Rewrite(node.copy);
    code.Close(node.copy);
  });
  node.Start();
  fill();
  EXPECT_EQ(query(), "no enviada");
  change();
  const test::RunResult finished = node.Finish();

  // One entry: its head, then the id, the market and the price.
  const std::string image = test::Read_File(node.installation / "persistentes" / "copia");
  ByteReader reader(image);
  ASSERT_EQ(reader.Seek(4).U32(), 1U) << finished.log;
  reader.Seek(24 + 28);
  EXPECT_EQ(reader.U16(), 99);
  reader.Skip(2);
  EXPECT_EQ(reader.I32(), 991) << finished.log;
}

}  // namespace
}  // namespace kiv::builder
