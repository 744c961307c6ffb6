/*
 * Runs small built programs against real scripts and files in an installation directory and
 * compares what they print, answer and leave on disk. A case either builds a Start block and runs
 * it, or hands rows of calls and expected text to Expect_Calls, where later rows may rely on what
 * earlier ones set. Scripts written into the directory play the outside commands, so they must be
 * there before the program runs. What a started process does late is polled with Wait_Until, not
 * read at once.
 */
#include <gmock/gmock.h>

#include "builder/network.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

using test::Read_File;
using testing::ElementsAre;
using testing::HasSubstr;

// Replaces the file's whole mode, so its owner may run the script and nobody else has access.
void Write_Script(const fs::path& path, const std::string& commands) {
  test::Write_File(path, "#!/bin/sh\n" + commands + '\n');
  fs::permissions(path, fs::perms::owner_all);
}

TEST(Processes, EachProgramsEndIsAnnouncedWithItsId) {
  constexpr int kChildEnded = 12;
  test::Installation installation;
  // $$ is the script's own process id and $1 its first argument alone, so each line tells which
  // process ran and how its command line was split. Appending keeps the lines of both runs, in
  // order.
  Write_Script(installation / "hijo", R"(echo "$$ $1" >> ran.txt)");
  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const MessageHandle event = Net_Event_Message(program);
  const uint16_t ended = program.Event();
  // Links the two halves of the test: the handler prints the id that came with the event, then
  // raises what the loop in Start waits for.
  On_Arrival(program, event, [&](Code& code) {
    code.If(event["evento"] == kChildEnded, [&] {
      code.Print(event["valor"]);
      code.Raise(ended);
    });
  });
  program.Start([&](Code& code) {
    code.AllowDispatch();
    // There is no such program, so the block runs and "no" becomes printed[0]. The two ids are
    // therefore printed[1] and printed[2].
    code.System("no_existe", [&] { code.Print("no"); });
    // The first line must find "hijo" despite its capitals and ".EXE", and pass "a b" as one
    // argument. The second shows that no shell reads the line: ";$HOME" arrives as it was written.
    for (const char* line : {"HIJO.EXE \"a b\"", "hijo ;$HOME"}) {
      code.System(line);
      // The next command starts after this one's end has been announced, which fixes the order of
      // both the ids and the lines in ran.txt.
      code.WaitFor(ended);
    }
    code.Print(Builtin(Fn::RecuperarVariable, {"LAST_EXEC_PID"}));
  });
  const std::vector<std::string> printed = installation.Run(program).printed;
  // Stops the test here, since the checks below index up to printed[3].
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(Read_File(installation / "ran.txt"), printed[1] + " a b\n" + printed[2] + " ;$HOME\n");
  // The value read back begins with the variable's own name, and holds the id of the later of the
  // two processes.
  EXPECT_EQ(printed[3], "LAST_EXEC_PID=" + printed[2]);
}

TEST(Processes, ACommandsOutputComesInBlocks) {
  test::Installation installation;
  test::Write_File(installation / "sub/x", "");
  ProgramBuilder program;
  const Expr block = program.Variable(Text("bloque", 3));
  const auto run = [&](const char* directory, const char* command) {
    return Builtin(Fn::ComandoDos, {directory, command, block});
  };
  // The block holds three characters. The command gives "ab", two bells, "cd", and "ef" on its
  // error stream; the bells are dropped and the rest, "abcdef", comes as "abc" and "def", each
  // with 1, then as nothing with 0. An empty directory asks for more of the running command, so
  // its command text is ignored. "SUB" finds "sub", and cat ends at once because its input is
  // empty. A directory that does not exist gives 87.
  test::Expect_Calls(installation, program,
                     {
                         {{run(".", R"(printf 'ab\a\acd'; printf ef >&2)"), block}, "1|abc"},
                         {{run("", "ignored"), block}, "1|def"},
                         {{run("", "ignored"), block}, "0|"},
                         {{run("SUB", "cat; printf %s *"), block}, "0|x"},
                         {run("missing", "true"), "87"},
                     });
}

TEST(Processes, MailReachesItsProgramAsSixArguments) {
  test::Installation installation;
  const auto mail = [](const char* text) { return Builtin(Fn::EjecutarShell, {text}); };
  ProgramBuilder without;
  test::Expect_Calls(installation, without, {{mail("mailto:a@b?Subject=s&Body=b"), "5"}});

  // The rename makes mail.txt appear complete, so the wait for its existence below cannot catch a
  // half-written file.
  Write_Script(installation / "qpost", R"(printf '[%s]' "$@" > part; mv part mail.txt)");
  ProgramBuilder program;
  test::Expect_Calls(
      installation, program,
      {
          {mail("mailto:a@b?Subject=s"), "5"},
          {mail("mailto:a@b?Foo=z&Subject=s&Body=b"), "5"},
          {mail("mailto:a@b?Body=1&2\\&Subject=\"s\"&Foo=z&BodyFormat=HTML&Output=screen"), "0"},
      });
  ASSERT_TRUE(test::Wait_Until([&] { return fs::exists(installation / "mail.txt"); }));
  // An "&" that no known key follows stays in the value: "1&2\" is the body and "'s'&Foo=z" the
  // subject, its double quotes turned into single ones. BodyFormat ends the subject but reaches no
  // argument.
  EXPECT_EQ(Read_File(installation / "mail.txt"), "[a@b]['s'&Foo=z][1&2\\][][][screen]");
}

TEST(Processes, TheDesktopOpensDocumentsAndAddresses) {
  test::Installation installation;
  test::Write_File(installation / "nota.txt", "document\n");
  // Logs the content of a file it can read, or else the argument itself, so the log shows whether
  // a document or a plain address was opened.
  Write_Script(installation / "tools/xdg-open",
               R"({ cat "$1" || echo "$1"; } >> opened.txt 2> /dev/null)");
  ProgramBuilder program;
  test::Expect_Calls(
      installation, program,
      {
          {Builtin(Fn::EjecutarShell, {"falta.txt"}), "2"},
          {Builtin(Fn::EjecutarShell, {"NOTA.TXT"}), "0"},
          {Builtin(Fn::EjecutarIe, {"example.test/a", "GET", ""}), "0"},
          {Builtin(Fn::EjecutarIe, {"https://example.test", "POST", "q=a+%22b%22&r"}), "0"},
      },
      {.environment = {"PATH=" + (installation / "tools").string() + ":/usr/bin:/bin"}});
  for (const char* expected :
       {"document\n", "http://example.test/a?\n", R"(action="https://example.test")",
        R"(name="q" value="a &#34;b&#34;")", R"(name="r" value="")"}) {
    EXPECT_TRUE(test::Wait_Until([&] {
      return Read_File(installation / "opened.txt").find(expected) != std::string::npos;
    })) << expected;
  }
}

TEST(Settings, AreReadAndChangedByTheProgram) {
  const auto registered = [](const char* name) {
    return Body([=](Code& code) {
      code.EmitBranching(Opcode::Register, {U8(1), name, "Santiago"});
      code.Print(Builtin(Fn::ValorRegistrado, {name}));
    });
  };
  // Read in small letters though the rows set it in capitals, so the name's case must not matter.
  const Expr variable = Builtin(Fn::RecuperarVariable, {"mesa"});
  // The Idioma rows depend on their order: 2 is set, -1 raises an error and leaves it alone, and 0
  // then answers the 2.
  test::Expect_Calls({
      {{Builtin(Fn::AsignarVariable, {"MESA", "bonos"}), variable}, "0|bonos"},
      {{Builtin(Fn::AsignarVariable, {"MESA", ""}), variable}, "0|"},
      {Builtin(Fn::AsignarVariable, {"A=B", "c"}), "1"},
      // The run-time takes this one, and removes it.
      {{Builtin(Fn::AsignarVariable, {"QZ_MX_MEM_ERR", "9"}),
        Builtin(Fn::RecuperarVariable, {"QZ_MX_MEM_ERR"})},
       "0|"},
      {registered("plaza"), "Santiago"},
      {registered("\\mesa\\plaza"), "Santiago"},
      {Builtin(Fn::ValorRegistrado, {"falta"}), ""},
      {Body([](Code& code) { code.Do(Builtin(Fn::Idioma, {2})); }), ""},
      {Builtin(Fn::Idioma, {-1}), Raises(6503)},
      {Builtin(Fn::Idioma, {0}), "2"},
      {Builtin(Fn::Conferencia, {"10.0.0.1"}), "-502"},
  });
}

TEST(Settings, DetailsComeByKey) {
  test::Installation installation;
  // The least that passes for a 32-bit Windows program: the four bytes at 0x3C point to 0x40,
  // where the "PE" signature and file header take 24 bytes, and 0x10B after them marks the 32-bit
  // format.
  test::Write_File(
      installation / "old.exe",
      ByteWriter().PaddedText("MZ", 0x3C).U32(0x40).PaddedText("PE", 24).U16(0x10B).Take());
  Write_Script(installation / "script", "");
  const auto kind = [](const char* path) { return Builtin(Fn::Detalle, {"arq_programa", path}); };
  ProgramBuilder program;
  test::Expect_Calls(
      installation, program,
      {
          {Builtin(Fn::Detalle, {"ARQ_SISTEMA"}), "W64"},
          {{kind(""), kind("old.exe"), kind("script"), kind("falta")}, "W64|W32||"},
          {{Builtin(Fn::Detalle, {"OTRA"}), Builtin(Fn::Detalle, {"FIX_IP_REMOTO"})}, "|"},
      });
}

TEST(WholeProgram, RunsWithoutADisplayUntilTheStopFileIsTouched) {
  test::Installation installation;
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.Do(Builtin(Fn::ListaElemento, {"plazas", "CL", Builtin(Fn::Mayuscula, {"santiago"})}));
    const Expr due = Builtin(Fn::SumaMesesAFecha, {DateValue("20240115"), 2});
    code.Do(Builtin(
        Fn::EscribirArchivo,
        {"salida.txt", Join({Builtin(Fn::ListaValorElemento, {"plazas", "CL"}), " ", due})}));
    // Printed after salida.txt is written, so once the test has seen this line it can read the
    // file.
    code.Print("esperando");
    Serve(code);
  });
  const auto running = installation.Start(program, {.arguments = {"QZLOG=1"}});
  ASSERT_TRUE(running->WaitForPrinted("esperando"));
  EXPECT_EQ(Read_File(installation / "salida.txt"), "SANTIAGO 20240315\r\n");

  // This call throws if the file is not there yet. The time lies a second ahead of the clock, so
  // that it is later than that of a file made a moment ago.
  fs::last_write_time(installation / "TERMINAR",
                      fs::file_time_type::clock::now() + std::chrono::seconds(1));
  const test::RunResult result = running->Finish();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.log, testing::AllOf(HasSubstr("MAYUSCULA"), HasSubstr("ESCRIBIR_ARCHIVO")));
  EXPECT_THAT(result.loggedErrors, ElementsAre());
}

}  // namespace
}  // namespace kiv::builder
