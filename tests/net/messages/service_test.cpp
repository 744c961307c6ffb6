// Runs programs inside the test, which plays the services behind the statements.
#include <gmock/gmock.h>

#include "builder/network.h"
#include "db/file_table.h"
#include "db/memory/memory_storage.h"
#include "net/messages/dispatcher.h"
#include "net/messages/install.h"
#include "net/messages/message_hooks.h"
#include "net/messages/notice_messages.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/message_fields/fpml.h"
#include "qz/interpreter/message_fields/message_breakdown.h"
#include "qz/interpreter/message_fields/message_table.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/locations.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

class Services : public testing::Test {
 protected:
  Services() {
    program.Header().networkFlags = kDirectNode;
    Install_Network();  // first, so that a test can replace its hooks
  }

  void Start() {
    program.WriteTo(installation.Directory());
    test::Set_Variable("DDIR", installation.Directory());
    Install_Core_Statements();
    Install_Record_Files();
    Install_Memory_Files();
    Install_Builtins();
    Apply_Command_Line({program.Name()});
    ASSERT_TRUE(Runtime_Startup());
  }

  void TearDown() override {
    Runtime_Shutdown();
    Message_Hooks() = {};
  }

  static void Deliver() {
    const DispatchPermission allowed(true);
    while (NET_Has_Pending()) NET_Pump();
  }

  static std::string_view Area(int number) {
    const std::span<char> area = Message_Area(*Find_Message(number));
    return {area.data(), area.size()};
  }

  // What the program has noted so far.
  void Note(Code& code, const char* text) {
    code.Set(notes["texto"], Join({notes["texto"], text}));
  }
  std::string_view Notes() const { return Until_Nul(Area(notes.Number())); }

  ProgramBuilder program;
  MessageHandle notes = program.Message(500, {Text("texto", 40)});
  test::Installation installation;
  MessageHooks& hooks = Message_Hooks();
};

TEST_F(Services, APackingJobResumesItsOwnHandlerOnceAndOnlyOnTheProgramsOwnSignal) {
  std::vector<PackingRequest> jobs;
  hooks.startPacking = [&](PackingRequest request) { return jobs.push_back(request), true; };
  const std::string longName(125, 'n');  // its length word begins like the end of the list
  const Expr names = program.Variable(Text("nombres", 4).Array(2));
  program.Start([&](Code& code) {
    const auto handlers = [&](const char* failure, const char* success) {
      code.EmitHandler(Opcode::Pack, {U8(1)}, [&] { Note(code, failure); });
      code.EmitHandler(Opcode::Pack, {U8(2)}, [&] { Note(code, success); });
    };
    handlers("a", "A");
    code.Emit(Opcode::Pack,
              {U8(0), "copia", Sized({"*.dat"}), Sized({longName}), U8(kEndOfList), U8(1)});
    handlers("b", "B");
    code.Emit(Opcode::Unpack, {U8(0), Flagged(1), "copia", U8(kEndOfList), U8(0)});
    handlers("c", "C");
    code.Emit(Opcode::Pack, {U8(0), "copia", Sized({names[9]}), U8(kEndOfList), U8(1)});
  });
  Start();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_THAT(jobs[0].names, ElementsAre("*.dat", longName));
  EXPECT_TRUE(jobs[0].isZip);
  EXPECT_EQ(jobs[1].mode, PackingMode::UnpackAndPrune);

  {
    const DispatchPermission allowed(true);
    Mens_On_Message({.body = "S\0\0\1\0"s + jobs[0].continuation, .sender = kServerCode});
  }
  Mens_Post_Signal(SignalTarget::Packing, 12, jobs[1].continuation);
  Mens_Post_Signal(SignalTarget::Packing, 0, jobs[0].continuation);
  Mens_Post_Signal(SignalTarget::Packing, 0, jobs[0].continuation);
  Deliver();
  EXPECT_EQ(Notes(), "cbA");
}

TEST_F(Services, NoPeerSetsTheFixSequence) {
  std::vector<std::string> texts;
  hooks.setFixSequence = [&](std::string_view text) { texts.emplace_back(text); };
  Start();
  const DispatchPermission allowed(true);
  Mens_On_Message({.body = "883FIX_\x08\0"
                           "1"s,
                   .sender = kServerCode});
  Mens_Post_Text("FIX", kFixSequenceText, "77");
  Deliver();
  EXPECT_THAT(texts, ElementsAre("77"));
}

TEST_F(Services, NoticesHaveTheirLayouts) {
  for (const int number : {0, 997, 998, 999}) {
    program.Message(number, {Binary(std::to_string(number), 480)});
  }
  Start();
  Mens_Child_Ended(0x01020304);
  Mens_Post_Report_Notice("uno", "dos", std::string(200, 't'));
  Mens_Post_Agent_Notice(85, "code" + std::string(424, 'r'));
  NET_Notify_Event({.kind = NetEventKind{30}});
  Deliver();
  EXPECT_EQ(Area(0).substr(0, 28), "DMES\0\0\x0C\0 Child process end \0"s);
  EXPECT_EQ(Area(0).substr(108, 4), "\4\3\2\1");
  EXPECT_EQ(Area(997).substr(100, 4), "dos\0"s);
  EXPECT_EQ(Until_Nul(Area(997).substr(220)).size(), 119u);
  EXPECT_EQ(Area(998).substr(0, 428), "\x55\0\0\0"s + std::string(423, 'r') + '\0');
  EXPECT_EQ(Area(999)[0], 30);

  Mens_Post_Text("PM", 1, std::string(500, 'x'));
  Deliver();
  EXPECT_EQ(Area(0).substr(6, 461), "\x0B\0"s + std::string(458, 'x') + '\0');
}

TEST_F(Services, TransferStatementsHandOverTheirOperands) {
  std::vector<std::string> calls;
  hooks.transfers.download = [&](const DownloadRequest& r) {
    calls.push_back(fmt::format("get {} {} {} {}{}{}", r.file, r.source, r.target, r.priority,
                                r.resume, r.decompress));
    return RuntimeError::None;
  };
  hooks.transfers.upload = [&](const UploadRequest& r) {
    calls.push_back(fmt::format("put {} {} {} {} {}{}{} {}-{} {}", r.file, r.target, r.name,
                                r.node.value_or("-"), r.compress, r.priority, r.decompress, r.from,
                                r.to, r.speed));
    return RuntimeError::None;
  };
  const Expr names = program.Variable(Text("nombres", 4).Array(2));
  program.Start([&](Code& code) {
    code.EmitBranching(Opcode::Download,
                       {Flagged(3), Flagged(2), Flagged(1), Flagged("aqui"), "f", "alla"});
    code.EmitBranching(Opcode::Download, {U32(0), names[9], "alla"},
                       [&] { Note(code, "operando,"); });
    code.EmitBranching(Opcode::Upload,
                       {Flagged("0002"), Flagged(9), Flagged(8), Flagged(64), Flagged(0),
                        Flagged(5), Flagged("g"), Flagged(0), Flagged("alla"), "f"});
    code.EmitBranching(Opcode::Upload, {U32(0), U32(0), U8(0), "f"});
    code.EmitBranching(Opcode::CheckDirectory, {U16(0), "v2"}, [&] { Note(code, "sin servicio"); });
  });
  Start();
  EXPECT_THAT(calls, ElementsAre("get f alla aqui 321", "put f alla g 0002 050 8-9 64",
                                 "put f   - 101 0-0 0"));
  EXPECT_EQ(Notes(), "operando,sin servicio");
}

TEST_F(Services, RemoteStatementsHandOverTheirOperandsAndProcedures) {
  std::optional<RemoteQuery> query;
  std::map<RemoteEvent, CodeEntry> procedures;
  CodeEntry resume;
  hooks.remoteFiles.startQuery = [&](const RemoteQuery& given) {
    return query = given, RuntimeError::None;
  };
  hooks.remoteFiles.setProcedure = [&](RemoteEvent event, CodeEntry code) {
    procedures[event] = code;
  };
  hooks.replication.announce = [&](CodeEntry given) { return resume = given, RuntimeError::None; };
  const auto bonds = program.KeyedFile("bonos", {Text("isin", 6)}, Key("isin"));
  const OperandRef view{bonds.Number(), 1, 0};
  const OperandRef key{bonds.Number(), kKeyBase + 1, 0};
  program.Start([&](Code& code) {
    code.EmitBranching(Opcode::Request, {U8('I'),
                                         U8(1),
                                         Sized({"PU"}),
                                         U8(1),
                                         Sized({"CLI1"}),
                                         U8(kViewMarker),
                                         view,
                                         U16(0),
                                         U8(1),
                                         Sized({7}),
                                         U8(0),
                                         U8(0),
                                         U8(1),
                                         U8(1),
                                         Sized({50}),
                                         U8(1),
                                         key,
                                         U8(8),
                                         Sized({Key_Operands({"CL"})}),
                                         U8(0),
                                         U8(0),
                                         Flagged(300)});
    code.EmitHandler(Opcode::Request, {U8('C')}, [&] { Note(code, "fallo,"); });
    code.EmitHandler(Opcode::RebuildTables, {U8(0)}, [&] { Note(code, "tablas"); });
  });
  Start();
  ASSERT_TRUE(query);
  EXPECT_EQ(query->relayBlock, "PU\1\0\4\0CLI1"s);
  EXPECT_EQ(query->view, view);
  EXPECT_EQ(query->sharedCode, 7);
  EXPECT_TRUE(!query->firstOption && query->secondOption && !query->upperKey);
  EXPECT_EQ(query->pageSize, 50u);
  EXPECT_EQ(query->lowerKey.value().length, 2);
  EXPECT_EQ(query->recordsWanted, 300);

  Run_Event_Code(procedures.at(RemoteEvent::Failed));
  Run_Event_Code(resume);
  EXPECT_EQ(Notes(), "fallo,tablas");
}

class Fields : public Services {
 protected:
  void StartWithTrade(const Body& first = {}) {
    program.Start([&](Code& code) {
      if (first) first(code);
      code.Set(trade["nombre"], "a,\"b\"");
      code.Set(trade["cuantos"], 2);
      code.Set(trade["precios"], 7);
    });
    Start();
  }

  MessageHandle trade =
      program.Message(40, {Text("nombre", 8), Text("vacio", 2), Int16("cuantos").Id(9),
                           Int16("precios").Array(5).Id(9)});
};

TEST_F(Fields, BecomeCommaSeparatedLines) {
  StartWithTrade();
  const MessageCsv csv = Message_To_Csv(*Find_Message(40), Area(40));
  EXPECT_EQ(csv.names, "nombre,vacio,cuantos,precios[1],precios[2]\r\n");
  EXPECT_EQ(csv.values, "\"a,\"\"b\"\"\",,2,7,7\r\n");
  EXPECT_THAT(csv.pairs, testing::EndsWith("\nvacio,\ncuantos,2\nprecios[1],7\nprecios[2],7\n"));
}

TEST_F(Fields, BecomeRecords) {
  const auto rows =
      program.MemoryFile("campos", {Text("nombre", 7), Text("valor", 4), Text("clase", 1)});
  StartWithTrade([&](Code& code) { code.Open(rows); });
  const std::vector<ItemDesc>& columns = Get_View(rows.Number(), 1)->def.fields;
  const BreakdownTarget target{rows.Number(), 1, columns[0], columns[1], columns[2]};
  EXPECT_EQ(Mens_To_Memory_File(false, 41, {}, target), kNoSuchMessage);
  EXPECT_EQ(Mens_To_Memory_File(false, 40, Area(40).substr(0, 10), target), 1);
  EXPECT_EQ(Get_View(rows.Number(), 1)->Bytes(),
            "nombre\0a,b\0"
            "2"s);
  EXPECT_EQ(Mens_To_Memory_File(false, 40, Area(40), target), 4);
}

// A record too short for the message holds a cut integer: its field is named in an error line,
// its error is raised and it gives no value.
TEST(MessageFields, AFieldThatCannotBeConvertedIsReportedAndLeftEmpty) {
  ProgramBuilder program;
  program.Message(40, {Text("nombre", 8), Int32("cuantos").Id(9)});
  const auto rows =
      program.MemoryFile("campos", {Text("nombre", 7), Text("valor", 4), Text("clase", 1)});
  const Expr cut = program.Variable(Text("corto", 10));
  program.Start([&](Code& code) {
    code.Open(rows);
    code.Set(cut, "abcdefghij");
    code.Print(Builtin(Fn::DesglosarCampos, {0, 40, cut, 0, rows["nombre"], rows["valor"]}));
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre("1"));
  EXPECT_THAT(result.log, HasSubstr("There was an error while parsing the field (cuantos) ID = 9. "
                                    "Error 1000. Illegal content."));
  EXPECT_THAT(result.loggedErrors,
              ElementsAre(HasSubstr("The integer could not be turned into text")));
}

TEST_F(Fields, BecomeADocumentOfTheOutsideModule) {
  fs::create_directory(installation / "tradexml");
  fs::copy(test::Build_Directory() / "test-bin/tradexml.so", installation / "tradexml");
  StartWithTrade();
  std::string document(100, '\0');
  uint32_t length = 0;
  Mens_Obtain_FpML(40, "swap", document, length);
  EXPECT_EQ(document.substr(0, length), "swap<nombre>a,\"b\"<vacio><cuantos>2");
}

}  // namespace
}  // namespace kiv::builder
