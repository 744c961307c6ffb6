// A program run inside the test, so that the test can tell its cursors what time it is.
#include <gtest/gtest.h>

#include "builder/network.h"
#include "builder/remote.h"
#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "net/messages/install.h"
#include "net/remote/install.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

TEST(RemoteCursor, GivesUpOnceAfterTenSilentSeconds) {
  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const FileHandle notes = program.MemoryFile("notas", {Text("texto", 8)}, Key("texto"));
  const FileHandle copy = program.MemoryFile("copia", {Text("id", 1)});
  copy.Storage().attributes = StorageDef::kRemote;
  program.Start([&](Code& code) {
    code.Open(notes);
    Request(code, {.view = copy, .sharedCode = 21});
    On_Query(code, QueryEvent::End, [&] { code.Write(notes, {"fin"}); });
    On_Query(code, QueryEvent::Failed, [&] {
      code.Write(notes, {"fallo"});
      code.Emit(Opcode::Retry);
    });
  });

  const test::Installation installation;
  program.WriteTo(installation.Directory());
  test::Set_Variable("DDIR", installation.Directory());
  ManualClock clock(1'700'000'000);
  Install_Core_Statements();
  Install_Record_Files();
  Install_Memory_Files();
  Install_Network();
  Install_Remote_Records();
  Apply_Command_Line({program.Name()});
  ASSERT_TRUE(Runtime_Startup());

  const auto notesAfter = [&](std::chrono::seconds wait) {
    clock.Advance(wait);
    Network_Hooks().checkTimeouts();
    return test::Records(notes).All();
  };
  EXPECT_EQ(notesAfter(10s), test::Texts{});
  EXPECT_EQ(notesAfter(2s), (test::Texts{"fallo", "fin"}));
  EXPECT_EQ(notesAfter(20s).size(), 2u);
  Runtime_Shutdown();
}

}  // namespace
}  // namespace kiv::builder
