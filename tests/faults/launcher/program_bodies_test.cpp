// The launcher and the scheduler in an installation's objetos folder, each beside the body that it
// loads. A next version whose lists name the programs as lists do (runkiv left out, kivd.exe for
// kivd) leaves both whole, and one that brings new ones installs them.
#include <gmock/gmock.h>

#include "platform/file.h"
#include "qz/base/updates/file_list.h"
#include "support/children.h"
#include "support/locations.h"

namespace kiv::runkiv {
namespace {

using test::Read_File;
using test::Wait_Until;
using test::Write_File;

std::string Program_Text(std::string_view version) {
  return fmt::format("#!/bin/sh\necho {} \"$1\" >> runs\n", version);
}

class ProgramBodies : public testing::Test {
 protected:
  ProgramBodies() {
    Write_File(objetos / "kiv", Program_Text("v1"));
    fs::permissions(objetos / "kiv", fs::perms::owner_all);
    Write_File(objetos / "cur.ver", "one\r\n");
    for (const char* program : {"runkiv", "kivd"}) test::Copy_Program(program, objetos / program);

    Write_File(base / "objetos/update.ver", "");
    Write_File(next / "objetos/kiv", Program_Text("v2"));
    Write_File(next / "objetos/cur.ver", "two\r\n");
  }

  // The lists name programs by their Windows names, and need not name the launcher.
  void Write_List() const {
    FileList list;
    list.Merge({.flag = kCheckedAtStart,
                .name = "objetos\\kivd.exe",
                .crc = File_Crc32(Program_Path(objetos / "kivd"))});
    list.Merge({.flag = kCheckedAtStart,
                .name = "objetos\\kiv.exe",
                .crc = File_Crc32(Program_Path(next / "objetos/kiv"))});
    ASSERT_TRUE(Write_File_List(Program_Path(next / "objetos/next version.aa"), list));
  }

  // Through the launcher of the installation itself, as its shortcut starts it.
  test::Outcome Start() const {
    return test::Run_Command({.program = objetos / "runkiv",
                              .arguments = {"Mesa", "DDIR=" + objetos.native()},
                              .directory = fs::current_path()});
  }

  static bool RunsBecome(const std::string& runs) {
    return Wait_Until([&] { return Read_File("runs") == runs; });
  }

  const fs::path base = fs::current_path() / "My App";
  const fs::path objetos = base / "objetos";
  const fs::path next = base / "versions/one/next version";
};

TEST_F(ProgramBodies, StayBesideTheirProgramsThroughANextVersion) {
  Write_List();
  ASSERT_EQ(Start().exitCode, 1);
  ASSERT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n")) << Read_File("runs");
  for (const char* kept : {"runkiv.so", "kivd.so"}) EXPECT_TRUE(fs::exists(objetos / kept)) << kept;

  const test::Outcome again = Start();
  EXPECT_EQ(again.exitCode, 1) << again.errors;
  EXPECT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\nv2 mesa\n")) << Read_File("runs");
}

// The update that replaces the launcher that moves it brings its body too.
TEST_F(ProgramBodies, ComeWithTheProgramsThatANextVersionBrings) {
  for (const char* program : {"runkiv", "kivd"})
    test::Copy_Program(program, next / "objetos" / program);
  Write_File(next / "objetos/runkiv.so", Read_File(objetos / "runkiv.so") + "new");
  Write_List();
  ASSERT_EQ(Start().exitCode, 1);
  ASSERT_TRUE(RunsBecome("v2 nuevo\nv2 mesa\n")) << Read_File(base / "maestros/hoy/qz.log");
  EXPECT_TRUE(Read_File(objetos / "runkiv.so").ends_with("new"));
  EXPECT_TRUE(fs::exists(objetos / "kivd.so"));
}

}  // namespace
}  // namespace kiv::runkiv
