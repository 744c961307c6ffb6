// Published tables among a master, a server and two terminals, wired together in one process.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "db/support/table_wire.h"
#include "qz/base/log_hooks.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using Kind = TableEventKind;
using test::Records;
using test::Texts;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr uint16_t kPlaceKey = 2;

// Four files stand for four nodes: a master, a server under it, and two terminals under the
// server. Tests change records at one node, deliver the queue and compare the rows at the others.
// Members are destroyed in reverse order, so the nodes close their files before declared frees the
// tables.
class PublishedTable : public testing::Test {
 protected:
  explicit PublishedTable(uint8_t attributes = 0, uint8_t serverAttributes = 0)
      : attributes_(attributes), serverAttributes_(serverAttributes) {
    Install_Memory_Files();
    Log_Hooks().addMessageLine = [this](std::string_view text, uint16_t) {
      reports.emplace_back(text);
    };
  }
  // The hook captures this, so it must be gone before the fixture is.
  ~PublishedTable() override { Log_Hooks().addMessageLine = nullptr; }

  // The note lies beyond what the CRC covers.
  FileHandle Declare(std::string_view name, bool byPlace, uint8_t ownAttributes = 0) {
    std::vector<KeySpec> keys = {Key("code")};
    if (byPlace) keys.push_back(Key("place").Alias());
    const FileHandle file = program.File(
        StorageKind::Memory, name, {{{Text("code", 4), Text("place", 1), Text("note", 3)}}}, keys);
    file.Storage().attributes = StorageDef::kPublished | attributes_ | ownAttributes;
    // The 4 bytes of code and the 1 of place; the 3 of note are left out.
    file.Storage().fixedLength = 5;
    return file;
  }

  // From the top down, delivering after each: an event for a node that has no table yet would be
  // dropped.
  void OpenAll() {
    for (test::WireNode* node : {&master, &server, &first, &second}) {
      ASSERT_EQ(node->Open(), None);
      wire.Deliver();
    }
  }

  static FileMem& Held(const Records& records) { return *Memory_Table_Of(*Get_File(records.file)); }

  // Rows come in the order of the first key, without their zero bytes: code a, place N and an
  // empty note give aN.
  static Texts Rows(const Records& records) {
    Texts rows;
    for (const MemRecord* record : Held(records).Index(1)->PrefixRange({}))
      std::erase(rows.emplace_back(record->Bytes()), '\0');
    return rows;
  }

  // Declared before files, whose initializer reads both attributes.
  const uint8_t attributes_;
  const uint8_t serverAttributes_;
  Texts reports;
  ProgramBuilder program;
  const std::vector<FileHandle> files = {Declare("master", true),
                                         Declare("server", true, serverAttributes_),
                                         Declare("first", false), Declare("second", false)};
  const test::DeclaredFiles declared{files};
  const Records atMaster = files[0], atServer = files[1], atFirst = files[2], atSecond = files[3];

  test::TableWire wire;
  test::WireNode master{wire, "ME01", atMaster.file};
  test::WireNode server{wire, "SRV1", atServer.file, &master};
  test::WireNode first{wire, "0001", atFirst.file, &server};
  test::WireNode second{wire, "0002", atSecond.file, &server};
};

TEST(TableEvent, HasTheStatedLayout) {
  using namespace std::string_literals;
  // Numbers are little-endian: 0x4F01 is stored as 01 4F, and 4F shows as O. What precedes xy
  // takes 1+2+2+2+4+8 = 19 bytes, so the 18 given below are too few to read.
  const std::string bytes = "i\1\0\2\0\1O\4\0\0\0\5\0\0\0\0\0ABxy"s;
  EXPECT_EQ((TableEvent{Kind::Insert, 1, 2, 0x4F01, 4, 0x4241'0000'0000'0005, "xy"}.Bytes()),
            bytes);
  EXPECT_EQ(TableEvent::From('I' + bytes.substr(1))->Bytes(), bytes);
  EXPECT_FALSE(TableEvent::From(bytes.substr(0, 18)));
  EXPECT_EQ((SubscriptionRequest{{'E', "tag", 2, "N"}, 0x31, 0x32}.Bytes()),
            "EEtag\0\0\0\0\0\0\0"s + "1\0\0\0"s + "2\0\0\0\2\0\1\0N"s);
}

TEST_F(PublishedTable, EveryTerminalGetsTheTableAndTheOthersChanges) {
  ASSERT_EQ(server.Open(), None);
  atServer.Write({"a", "N", "own"});
  first.Open();
  second.Open();
  int arrivals = 0;
  const auto completion = std::make_shared<CompletionCall>();
  // Adds the rows that second holds when the shared completion resumes; 1 means that its copy had
  // arrived by then.
  completion->resume = [&] { arrivals += static_cast<int>(Rows(atSecond).size()); };
  first.Table()->AttachCompletion(completion);
  second.Table()->AttachCompletion(completion);
  wire.Deliver();
  EXPECT_EQ(arrivals, 1);

  atFirst.Write({"b", "S", "one"});
  wire.Deliver();
  EXPECT_THAT(Rows(atSecond), ElementsAre("aNown", "bSone"));

  // Only the covered part travels upwards; each node keeps its tail and the place it was on.
  atServer.MoveTo("b");
  // An edit not yet stored in the server's view, which the update coming from second must leave
  // alone.
  atServer.Set({"edit"});
  atSecond.MoveTo("a");
  atSecond.Rewrite({"a", "W", "two"});
  wire.Deliver();
  EXPECT_EQ(atServer.Field(), "edit");
  // The W has travelled but the note two has not: first keeps own.
  EXPECT_THAT(Rows(atFirst), ElementsAre("aWown", "bSone"));

  atSecond.Delete();
  wire.Deliver();
  for (const Records& records : {atServer, atFirst})
    EXPECT_THAT(Rows(records), ElementsAre("bSone"));
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(PublishedTable, ARecordAddedLocallyGivesWayToTheMastersCopy) {
  OpenAll();
  atServer.Write({"x"});
  wire.Deliver();
  atFirst.Write({"a", "N"}, kWriteLocally);
  EXPECT_EQ(wire.Deliver(), "");
  // The event has the code of the local aN, so it replaces that record and brings its own number,
  // 77. The length 5 is given because the text contains zero bytes.
  first.Table()->OnEvent({.kind = Kind::Insert, .number = 77, .data = std::string("a\0\0\0S", 5)},
                         server.OwnCode());
  EXPECT_THAT(Rows(atFirst), ElementsAre("aS", "x"));
  EXPECT_EQ(Held(atFirst).NthRecord(1, 1)->number, 77u);
}

TEST_F(PublishedTable, BadEventsChangeNothing) {
  OpenAll();
  atServer.Write({"a", "N"});
  const std::string other = "zzzzzzzz";
  // The server's one record has number 1, so an insert of number 1 is not new and number 9 is
  // unknown. The text zz is shorter than the 5 bytes covered.
  const std::pair<TableEvent, RuntimeError> cases[] = {
      {{.kind = Kind::Insert, .number = 1, .data = other}, WriteRecordFailed},
      {{.kind = Kind::Update, .number = 9, .data = other}, DeleteRecordFailed},
      {{.kind = Kind::Delete, .number = 9}, DeleteRecordFailed},
      {{.kind = Kind::Delete, .flags = TableEvent::kOptionalMark, .number = 9}, None},
      {{.kind = Kind::Insert, .number = 2, .data = "zz"}, WriteRecordFailed},
      {{.kind = Kind::Update, .flags = 1, .number = 1, .data = "zz"}, WriteRecordFailed},
      {{.kind = Kind::Copy, .number = 1, .data = other}, WriteRecordFailed},
      {{.kind = Kind::LastIds}, WriteRecordFailed},
      {{.kind = Kind::LastWanted, .count = 3, .data = other}, WriteRecordFailed},
      {{.kind = Kind::Subscribe, .data = "E"}, WriteRecordFailed},
      {{.kind = Kind::Subscribe, .data = SubscriptionRequest{{.key = 1}}.Bytes()},
       WriteRecordFailed},
  };
  for (const auto& [event, result] : cases) {
    EXPECT_EQ(server.Table()->OnEvent(event, first.OwnCode()), result) << event.Bytes();
    EXPECT_THAT(Rows(atServer), ElementsAre("aN"));
  }
  // Only the first three cases leave a line: the marked delete passes, and the rest are refused in
  // silence.
  EXPECT_THAT(reports, ElementsAre(StartsWith("Table 0, (insert) not new, [] idx=1xx crc=0xx :zz"),
                                   StartsWith("Table 0, (update) idx not found"),
                                   "Table 0, (delete) idx not found, [] idx=9xx crc=0xx"));

  // A peer gives back only the openings that it took.
  EXPECT_EQ(Open_Count(atServer.file, 1), 3);
  for (int time = 0; time < 3; ++time)
    server.Table()->OnEvent({.kind = Kind::Unsubscribe}, first.OwnCode());
  server.Table()->DropNodeSubscriptions(second.OwnCode());
  EXPECT_EQ(Open_Count(atServer.file, 1), 1);
}

TEST_F(PublishedTable, AKeySubscriptionIsSharedAndEndsWithItsLastHolder) {
  master.Open();
  atMaster.Write({"a", "N"});
  atMaster.Write({"b", "S"});
  for (test::WireNode* node : {&server, &first, &second}) node->Open(true);
  // Hands the request straight to the server's table, as if the node had sent it, and answers the
  // letters of the events that it caused.
  const auto request = [&](Kind kind, const test::WireNode& node) {
    const SubscriptionRequest north{{.key = kPlaceKey, .value = "N"}, node.OwnCode()};
    server.Table()->OnEvent({.kind = kind, .data = north.Bytes()}, node.OwnCode());
    return wire.Deliver();
  };
  // The server has nothing for N yet: s goes up to the master, c brings the record down, and i
  // passes it on to first. For second the server already holds it, so c alone is enough.
  EXPECT_EQ(request(Kind::Subscribe, first), "sci");
  EXPECT_EQ(request(Kind::Subscribe, second), "c");
  EXPECT_THAT(Rows(atSecond), ElementsAre("aN"));

  // Subscribers are chosen by the event's record, wherever the server's program is.
  atServer.Write({"z", "W"}, kWriteLocally);
  atMaster.MoveTo("a");
  atMaster.Rewrite({"c", "N"});
  atMaster.Write({"d", "S"});
  atMaster.Write({"e", "N"});
  atMaster.Delete();
  // The changes to the N records reach the server first, as a, i, b, and it passes each on to both
  // terminals: aa, ii, bb. The record d has place S, so it is not sent.
  EXPECT_EQ(wire.Deliver(), "aibaaiibb");
  EXPECT_THAT(Rows(atFirst), ElementsAre("cN"));

  EXPECT_EQ(request(Kind::Unsubscribe, first), "");
  // Asking again must not use up second's hold; e goes up to the master only when second lets go
  // too.
  EXPECT_EQ(request(Kind::Unsubscribe, first), "");
  EXPECT_EQ(request(Kind::Unsubscribe, second), "e");
  EXPECT_THAT(Rows(atServer), ElementsAre("zW"));

  // The master holds the whole table, and keeps what a subscriber no longer wants.
  EXPECT_THAT(Rows(atMaster), ElementsAre("bS", "cN", "dS"));
}

// A node that goes away withdraws what it subscribed, as an unsubscribe would.
TEST_F(PublishedTable, ANodeThatGoesAwayTakesTheRecordsHeldOnlyForItWithIt) {
  master.Open();
  atMaster.Write({"a", "N"});
  atMaster.Write({"b", "S"});
  for (test::WireNode* node : {&server, &first, &second}) node->Open(true);
  for (const test::WireNode* node : {&first, &second}) {
    const SubscriptionRequest north{{.key = kPlaceKey, .value = "N"}, node->OwnCode()};
    server.Table()->OnEvent({.kind = Kind::Subscribe, .data = north.Bytes()}, node->OwnCode());
  }
  wire.Deliver();
  atServer.Write({"z", "W"}, kWriteLocally);
  ASSERT_THAT(Rows(atServer), ElementsAre("aN", "zW"));

  server.Table()->DropNodeSubscriptions(first.OwnCode());
  EXPECT_EQ(wire.Deliver(), "");
  EXPECT_THAT(Rows(atServer), ElementsAre("aN", "zW"));

  server.Table()->DropNodeSubscriptions(second.OwnCode());
  EXPECT_EQ(wire.Deliver(), "e");
  EXPECT_THAT(Rows(atServer), ElementsAre("zW"));
  EXPECT_THAT(Rows(atMaster), ElementsAre("aN", "bS"));
}

// A server that does not publish the file holds its own records, not copies of the masters'.
class UnpublishingServer : public PublishedTable {
 protected:
  UnpublishingServer() : PublishedTable(0, StorageDef::kNotPublished) {}
};

TEST_F(UnpublishingServer, ANodeThatGoesAwayLeavesItsRecords) {
  master.Open();
  for (test::WireNode* node : {&server, &first}) node->Open(true);
  atServer.Write({"a", "N"});
  const SubscriptionRequest north{{.key = kPlaceKey, .value = "N"}, first.OwnCode()};
  server.Table()->OnEvent({.kind = Kind::Subscribe, .data = north.Bytes()}, first.OwnCode());
  wire.Deliver();
  ASSERT_THAT(Rows(atFirst), ElementsAre("aN"));

  // The only subscriber goes, yet no e is sent up and aN stays, because the server wrote that
  // record itself.
  server.Table()->DropNodeSubscriptions(first.OwnCode());
  EXPECT_EQ(wire.Deliver(), "");
  EXPECT_THAT(Rows(atServer), ElementsAre("aN"));
}

class PersistentTable : public PublishedTable {
 protected:
  PersistentTable() : PublishedTable(StorageDef::kPersistent) {}
};

TEST_F(PersistentTable, ARestartedTerminalFetchesOnlyWhatItMissed) {
  server.Open();
  atServer.Fill({"gone", "kept", "old"});
  // Clears what the server has queued for the master, which this test never opens; those letters
  // would otherwise show up in the next Deliver.
  wire.packets.clear();
  first.Open();
  EXPECT_EQ(wire.Deliver(), "rcccz");
  Close_File(atFirst.file);
  first.Open();
  // The e was queued by the close. No c follows, since nothing changed while first was closed.
  EXPECT_EQ(wire.Deliver(), "eqz");
  Close_File(atFirst.file);
  wire.Deliver();

  atServer.MoveTo("old");
  atServer.Rewrite({"new"});
  atServer.MoveTo("gone");
  atServer.Delete();
  for (int number = 0; number < 480; ++number) atServer.Fill({fmt::format("{:04}", number)});
  // Gives the record numbered 2, kept, another number while its fields stay the same.
  Held(atServer).Renumber(*Held(atServer).RecordByNumber(2), 1000);
  wire.packets.clear();

  first.Open();
  // The server now holds 482 records: kept, new and the 480 added. With 481 copies, the table is
  // not fetched whole.
  EXPECT_EQ(wire.Deliver(), "qhhhlfk" + std::string(481, 'c') + 'z');
  EXPECT_EQ(Rows(atFirst), Rows(atServer));
  EXPECT_EQ(Held(atFirst).TableChecksum(), Held(atServer).TableChecksum());
  EXPECT_THAT(reports, IsEmpty());
}

}  // namespace
}  // namespace kiv::builder
