/*
 * Drives the shortcut functions through one program whose rows run in order against the same
 * folders, so a later row sees what earlier ones created or deleted. A query copies what it finds
 * into the in-memory file, and a separate row prints that file back. The last checks go past the
 * program's answers, to what the launched command wrote and to the link file on disk.
 */
#include <gmock/gmock.h>

#include "platform/shortcut.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

// The last two arguments are the same for every shortcut here, so rows differ in folder, name,
// target and arguments.
Expr Create(const char* folder, const char* name, const char* target, const char* arguments = "") {
  return Builtin(Fn::PonerAtajo, {folder, name, target, arguments, "", "Mesa de dinero"});
}

TEST(Shortcuts, AreCreatedListedRunAndDeleted) {
  ProgramBuilder program;
  const auto links = program.MemoryFile("atajos",
                                        {Text("nombre", 40), Text("destino", 40), Text("args", 60),
                                         Text("dir", 40), Text("texto", 40)},
                                        Key("nombre"));
  const auto query = [&](const char* folder) {
    return Builtin(Fn::ConsultarAtajos, {folder, links["nombre"], links["destino"], links["args"],
                                         links["dir"], links["texto"]});
  };
  const Body list = [&](Code& code) {
    code.ForEachRecord(links, [&] {
      for (const char* field : {"nombre", "args", "dir"}) code.Print(links[field]);
    });
  };
  test::Installation installation;
  const std::string seen = installation / "seen";
  // The shell expands $DDIR itself, so a DDIR that is unset or empty in its environment leaves []
  // in the file.
  const std::string script = "-c \"echo [$DDIR] > " + seen + "\"";
  // Nota and Nota.LNK are one shortcut: the second creation replaces viejo by nuevo, and the count
  // is 2 and not 3. The second query meets a file that still holds the names from the first and
  // answers -29.
  test::Expect_Calls(installation, program,
                     {
                         {Body([&](Code& code) { code.Open(links); }), ""},
                         {query("USER_PROGRAMS"), "0"},
                         {Create("user_programs", "Nota", "\\bin\\true", "viejo"), "0"},
                         {Create("USER_PROGRAMS", "Nota.LNK", "\\bin\\true", "nuevo"), "0"},
                         {Create("USER_PROGRAMS", "Mesa\\Libro", "/bin/true", "a b"), "0"},
                         {query("USER_PROGRAMS"), "2"},
                         {list, "Mesa\\Libro.lnk|a b|/bin|Nota.lnk|nuevo|\\bin"},
                         {query("USER_PROGRAMS"), "-29"},
                         {Builtin(Fn::ConsultarAtajos, {"USER", links["nombre"]}), "-87"},
                         {Create("USER", "Nota", "/bin/true"), "123"},
                         {Create("USER_DESKTOP", "Nota", ""), "123"},
                         {Create("/dev/null/dentro", "Nota", "/bin/true"), "3"},
                         {Create("ALLUSERS_DESKTOP", "Eco", "/bin/sh", script.c_str()), "0"},
                         {Builtin(Fn::EjecutarAtajo, {"USER_DESKTOP", "eco"}), "0"},
                         {Builtin(Fn::EjecutarAtajo, {"USER_DESKTOP", "Otro"}), "2"},
                         {Builtin(Fn::EliminarAtajo, {"USER_PROGRAMS", "Nota"}), "0"},
                         {Builtin(Fn::EliminarAtajo, {"USER_PROGRAMS", "Nota"}), "2"},
                     });
  // The launched shell writes in its own time, after the answer 0 may have been given, so the file
  // is polled for.
  EXPECT_TRUE(test::Wait_Until([&] { return test::Read_File(seen) == "[]\n"; }));

  // Eco was created under ALLUSERS_DESKTOP, yet its file is looked for in the user's own desktop
  // folder.
  const fs::path link = User_Shortcut_Folder(ShortcutFolder::Desktop) / "Eco.desktop";
  const test::Outcome check =
      test::Run_Command({.program = "desktop-file-validate", .arguments = {link}});
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

}  // namespace
}  // namespace kiv::builder
