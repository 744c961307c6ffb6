// What a terminal of a published table, subscribed by key, holds and says as its server's table
// changes.
#include <gmock/gmock.h>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "db/support/table_wire.h"
#include "qz/base/log_hooks.h"

namespace kiv::builder {
namespace {

using test::Records;
using test::Texts;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kPlaceKey = 2;

class KeyedTerminal : public testing::Test {
 protected:
  KeyedTerminal() {
    Install_Memory_Files();
    Log_Hooks().addMessageLine = [this](std::string_view text, uint16_t) {
      reports.emplace_back(text);
    };
  }
  ~KeyedTerminal() override { Log_Hooks().addMessageLine = nullptr; }

  FileHandle Declare(std::string_view name, uint8_t attributes = 0) {
    const FileHandle file =
        program.File(StorageKind::Memory, name, {{{Text("code", 4), Text("place", 1)}}},
                     {Key("code"), Key("place").Duplicates().Alias()});
    file.Storage().attributes = StorageDef::kPublished | attributes;
    return file;
  }

  static Texts Rows(const Records& records) {
    Texts rows;
    for (const MemRecord* record :
         Memory_Table_Of(*Get_File(records.file))->Index(1)->PrefixRange({}))
      std::erase(rows.emplace_back(record->Bytes()), '\0');
    return rows;
  }

  void Subscribe(bool subscribe, std::string value) {
    const KeyInterest interest{.key = kPlaceKey, .value = std::move(value)};
    if (subscribe) {
      terminal.Table()->Subscribe(interest, kOwnSubscriber, 1);
    } else {
      terminal.Table()->UnSubscribe(interest, kOwnSubscriber);
    }
    wire.Deliver();
  }

  Texts reports;
  ProgramBuilder program;
  const std::vector<FileHandle> files = {Declare("server"),
                                         Declare("terminal", StorageDef::kNotPublished)};
  const test::DeclaredFiles declared{files};
  const Records atServer = files[0], atTerminal = files[1];

  test::TableWire wire;
  test::WireNode server{wire, "SRV1", atServer.file};
  test::WireNode terminal{wire, "0001", atTerminal.file, &server};
};

// A terminal keeps what is of interest, as records take and leave its value; the changes to the
// rest that reach it are no error.
TEST_F(KeyedTerminal, HearsOfTheRecordsThatItDoesNotHoldWithoutAWord) {
  ASSERT_EQ(server.Open(), RuntimeError::None);
  atServer.Write({"a", "N"});
  atServer.Write({"b", "S"});
  ASSERT_EQ(terminal.Open(), RuntimeError::None);
  wire.Deliver();
  Subscribe(true, "N");
  ASSERT_THAT(Rows(atTerminal), ElementsAre("aN"));

  atServer.Write({"c", "S"});
  atServer.MoveTo("b");
  atServer.Rewrite({"b", "W"});
  atServer.MoveTo("c");
  atServer.Delete();
  wire.Deliver();
  EXPECT_THAT(Rows(atTerminal), ElementsAre("aN"));

  // One that comes to hold the value arrives.
  atServer.MoveTo("b");
  atServer.Rewrite({"b", "N"});
  wire.Deliver();
  EXPECT_THAT(Rows(atTerminal), ElementsAre("aN", "bN"));
  EXPECT_EQ(Rows(atServer), Rows(atTerminal));

  // One that leaves it goes.
  atServer.MoveTo("a");
  atServer.Rewrite({"a", "E"});
  wire.Deliver();
  EXPECT_THAT(Rows(atTerminal), ElementsAre("bN"));
  EXPECT_THAT(reports, IsEmpty());
}

// A record that the terminal itself added outside its value is its own: a change from the server
// keeps it up to date, and it stays.
TEST_F(KeyedTerminal, KeepsItsOwnRecordOutsideItsValueAsTheServerChangesIt) {
  ASSERT_EQ(server.Open(), RuntimeError::None);
  ASSERT_EQ(terminal.Open(), RuntimeError::None);
  wire.Deliver();
  Subscribe(true, "N");
  atTerminal.Write({"x", "S"});
  wire.Deliver();
  ASSERT_THAT(Rows(atServer), ElementsAre("xS"));

  atServer.MoveTo("x");
  atServer.Rewrite({"x", "W"});
  wire.Deliver();
  EXPECT_THAT(Rows(atTerminal), ElementsAre("xW"));
  EXPECT_THAT(reports, IsEmpty());
}

// The file's mark that it is not published is a server's; a terminal publishes all the same.
TEST_F(KeyedTerminal, PublishesItsChangesAfterItUnsubscribes) {
  ASSERT_EQ(server.Open(), RuntimeError::None);
  ASSERT_EQ(terminal.Open(), RuntimeError::None);
  wire.Deliver();
  Subscribe(true, "N");
  Subscribe(false, "N");
  atTerminal.Write({"c", "N"});
  wire.Deliver();
  EXPECT_THAT(Rows(atServer), ElementsAre("cN"));
}

}  // namespace
}  // namespace kiv::builder
