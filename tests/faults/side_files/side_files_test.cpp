// Another user who may write the data folder leaves something at the name of a file that kiv keeps
// beside a data file: a link to a file of this user's, or a named pipe. kiv writes through neither,
// waits on neither, and says why it refuses.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "db/support/record_files.h"
#include "faults/walks/damage.h"
#include "support/failing_files/failing_files.h"
#include "support/low_disk/low_disk.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kOwnBytes = "lo que el usuario guarda en su archivo\n";
constexpr std::string_view kNotItsOwn = "is not a file of its own";

// Opens "lista", says so, waits for the file "sigue" when asked to, then inserts a record before
// the first and says so.
void Insert_First(ProgramBuilder& program, bool waits) {
  const FileHandle file = program.SequentialFile("lista", {Text("nombre", 4)});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Print("abierto");
    if (waits) {
      code.While(Builtin(Fn::ExisteArchivo, {"sigue"}) == 0, [&] { code.Pause(Number("0.01")); });
    }
    code.Read(file, Numbered(1));
    code.Set(file["nombre"], "NUEV");
    code.Write(file);
    code.Print("insertado");
  });
}

void Write_Account(ProgramBuilder& program, int number) {
  const FileHandle file =
      program.KeyedFile("cuentas", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {number, "cuenta"});
    code.Print("escrito");
    code.Close(file);
  });
}

class SideFiles : public testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(installation.Directory());
    test::Write_File("lista", "ANA BEA CARO");
  }

  test::Installation installation;
};

TEST_F(SideFiles, ALinkAtTheNameOfASideFileIsNeitherWrittenThroughNorRemoved) {
  const struct {
    std::string side;
    bool hard;  // a second name of the user's file, which a link of the folder's users can be too
  } cases[] = {{"lista-moves", false}, {"lista-journal", false}, {"lista-moves", true}};
  for (const auto& [side, hard] : cases) {
    test::Write_File("lista", "ANA BEA CARO");
    test::Write_File("mio.txt", kOwnBytes);
    ProgramBuilder program;
    Insert_First(program, true);
    auto running = installation.Start(program);
    ASSERT_TRUE(running->WaitForPrinted("abierto")) << running->Log();
    // Put there once the file is open, as the program comes to change it.
    if (hard) {
      fs::create_hard_link("mio.txt", side);
    } else {
      fs::create_symlink("mio.txt", side);
    }
    test::Write_File("sigue", "");
    const test::RunResult result = running->Finish();

    EXPECT_EQ(test::Read_File("mio.txt"), kOwnBytes) << side;
    EXPECT_EQ(test::Read_File("lista"), "ANA BEA CARO") << side;
    EXPECT_TRUE(hard ? fs::hard_link_count("mio.txt") == 2 : fs::is_symlink(side)) << side;
    EXPECT_THAT(result.printed, Not(Contains("insertado"))) << side;
    EXPECT_THAT(result.log, HasSubstr(side + " " + std::string(kNotItsOwn))) << side;
    EXPECT_THAT(result.loggedErrors, Contains(HasSubstr("lista, 1920]"))) << result.log;
    fs::remove(side);
    fs::remove("sigue");
  }
}

// A copy is written to a new version beside its target, which takes the source's modes and times.
// Another user of the folder who puts a link to a file of this user's at that name as soon as it
// is made changes neither that file's modes nor its times: the copy takes them.
TEST_F(SideFiles, ACopysNewVersionTakesItsModesThroughNoLinkAtItsName) {
  test::Write_File("fuente.txt", "lo copiado");
  ASSERT_EQ(chmod("fuente.txt", 0666), 0);
  const struct timespec old[] = {{.tv_sec = 86400}, {.tv_sec = 86400}};
  ASSERT_EQ(utimensat(AT_FDCWD, "fuente.txt", old, 0), 0);
  const fs::path own = fs::absolute("mio.txt");
  test::Write_File(own, kOwnBytes);
  ASSERT_EQ(chmod(own.c_str(), 0600), 0);
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.Print(Builtin(Fn::SistemaCopiar, {"fuente.txt", "copia.txt"}));
  });
  const test::RunResult result =
      installation.Run(program, {.environment = test::Linked_At_Creation(".kiv-", own)});
  EXPECT_THAT(result.printed, Contains("0")) << result.log;

  struct stat status {};
  ASSERT_EQ(stat(own.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & ALLPERMS, 0600u) << std::oct << status.st_mode;
  EXPECT_NE(status.st_mtim.tv_sec, 86400) << "the user's file took the source's times";
  EXPECT_EQ(test::Read_File(own), kOwnBytes);
  EXPECT_EQ(test::Read_File("copia.txt"), "lo copiado");
  ASSERT_EQ(stat("copia.txt", &status), 0);
  EXPECT_EQ(status.st_mode & ALLPERMS, 0666u) << std::oct << status.st_mode;
  EXPECT_EQ(status.st_mtim.tv_sec, 86400);
}

// Each would have stopped the program for good, under the file's change lock, and with it every
// other program that came to the file.
TEST_F(SideFiles, ANamedPipeBesideADataFileStopsNoProgram) {
  const struct {
    std::string pipe;
    bool keyed;
    bool refused;  // a side file of that name is refused; a pipe named like a mark is no mark
  } cases[] = {
      {"lista.held-0123456789abcdef", false, false},
      {"cuentas.dat.held-0123456789abcdef", true, false},
      {"lista-moves", false, true},
      {"lista-journal", false, true},
      {"cuentas.dat-journal", true, true},
  };
  ProgramBuilder maker("hacer");
  Write_Account(maker, 1);
  ASSERT_THAT(installation.Run(maker).printed, Contains("escrito"));
  int account = 1;
  for (const auto& state : cases) {
    test::Write_File("lista", "ANA BEA CARO");
    fs::remove("lista-moves");  // which an earlier insert made
    ASSERT_EQ(mkfifo(state.pipe.c_str(), 0666), 0) << state.pipe;
    ProgramBuilder program;
    if (state.keyed) {
      Write_Account(program, ++account);
    } else {
      Insert_First(program, false);
    }
    const test::RunResult result = installation.Start(program)->Finish();
    if (result.exitCode == SIGKILL + 128) {
      ADD_FAILURE() << state.pipe << " stopped the program";
      fs::remove(state.pipe);
      continue;
    }
    if (state.keyed && !state.refused) {
      EXPECT_THAT(result.printed, Contains("escrito")) << result.log;
    } else if (state.keyed) {
      EXPECT_THAT(result.printed, Not(Contains("escrito"))) << state.pipe;
      EXPECT_THAT(result.log, HasSubstr(state.pipe + " " + std::string(kNotItsOwn))) << result.log;
      EXPECT_THAT(result.loggedErrors, Contains(HasSubstr("cuentas, 902"))) << result.log;
    } else if (!state.refused) {
      EXPECT_THAT(result.printed, Contains("insertado")) << result.log;
      EXPECT_EQ(test::Read_File("lista"), "NUEVANA BEA CARO");
    } else {
      EXPECT_THAT(result.printed, Not(Contains("insertado"))) << state.pipe;
      EXPECT_EQ(test::Read_File("lista"), "ANA BEA CARO") << state.pipe;
      EXPECT_THAT(result.log, HasSubstr(state.pipe + " " + std::string(kNotItsOwn))) << result.log;
    }
    struct stat status {};
    EXPECT_TRUE(lstat(state.pipe.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
        << state.pipe << " was removed";
    fs::remove(state.pipe);
  }
}

// A copy of a damaged file is kept beside it unless one that holds the same bytes is there: what
// bears a copy's name is read to tell.
TEST_F(SideFiles, APipeNamedLikeAKeptCopyStopsNoProgram) {
  constexpr int kRecords = 3'000;
  ProgramBuilder filler("llenar");
  const FileHandle filled =
      filler.KeyedFile("cuentas", {Int32("numero"), Text("nota", 400)}, Key("numero"));
  const Expr number = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(filled);
    code.For(number, 1, kRecords, [&] { code.Write(filled, {number, "nota"}); });
    code.Print("lleno");
  });
  ASSERT_THAT(installation.Run(filler).printed, Contains("lleno"));
  ASSERT_NO_FATAL_FAILURE(Damage_Records(installation / "cuentas.dat"));
  const std::string pipe = "cuentas.dat.damaged-20200101-000000";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);

  ProgramBuilder reader("leer");
  const FileHandle file =
      reader.KeyedFile("cuentas", {Int32("numero"), Text("nota", 400)}, Key("numero"));
  const Expr count = reader.Variable(Int32("cuenta"));
  reader.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] { code.Increment(count); });
    code.Print(count);
  });
  const test::RunResult result = installation.Start(reader)->Finish();
  ASSERT_NE(result.exitCode, SIGKILL + 128) << "the pipe stopped the program";
  EXPECT_THAT(result.log, HasSubstr("it is kept as cuentas.dat.damaged-")) << result.log;
  struct stat status {};
  EXPECT_TRUE(lstat(pipe.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
}

// The launcher asks every running program to end through TERMINAR in the system folder, which all
// the installation's users share: a program that starts while it is missing makes it, but never
// through a link that another user left at its name, which would make a file wherever it leads.
TEST_F(SideFiles, AStartMakesNoFileThroughALinkAtTheNameOfTheStopFile) {
  const test::TempDirectory elsewhere;
  const fs::path made = elsewhere / "creado";
  fs::create_symlink(made, "TERMINAR");
  ProgramBuilder program;
  program.Start([&](Code& code) { code.Print("hecho"); });
  const test::RunResult result = installation.Run(program);

  EXPECT_THAT(result.printed, Contains("hecho")) << result.log;
  EXPECT_FALSE(fs::exists(made)) << "made through the link";
  EXPECT_TRUE(fs::is_symlink("TERMINAR"));
  EXPECT_THAT(result.log, HasSubstr("TERMINAR " + std::string(kNotItsOwn))) << result.log;
}

// The stop file that a start makes may be emptied by every user who may change the installation,
// whose launchers ask through it, whatever the umask of the program's user.
TEST_F(SideFiles, TheStopFileThatAStartMakesTakesTheInstallationsWriteBits) {
  const fs::path base = installation.Directory().parent_path();
  const fs::perms before = fs::status(base).permissions();
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
  ProgramBuilder program;
  program.Start([&](Code& code) { code.Print("hecho"); });
  const mode_t umaskBefore = umask(022);
  const test::RunResult result = installation.Run(program);
  umask(umaskBefore);
  fs::permissions(base, before);

  EXPECT_THAT(result.printed, Contains("hecho")) << result.log;
  struct stat made {};
  ASSERT_EQ(lstat("TERMINAR", &made), 0);
  EXPECT_TRUE(S_ISREG(made.st_mode));
  EXPECT_EQ(made.st_mode & (S_IWGRP | S_IWOTH), S_IWGRP | S_IWOTH) << std::oct << made.st_mode;
}

// A dump's name carries the crashing program's number and the second, which another user can
// guess: a link put there beforehand leads nowhere.
TEST_F(SideFiles, ACrashDumpIsNeverWrittenThroughALinkAtItsName) {
  test::Write_File("mio.txt", kOwnBytes);
  // Stands for gcore, which writes the dump "PREFIX.PROCESS" by its name.
  const test::TempDirectory tools;
  test::Write_File(tools / "gcore", "#!/bin/sh\nprintf volcado > \"$2.$3\"\n");
  fs::permissions(tools / "gcore", fs::perms::owner_all);
  const char* const path = std::getenv("PATH");
  ProgramBuilder program;
  const uint16_t never = program.Event();
  program.Start([&](Code& code) {
    code.AllowDispatch();
    code.Print("listo");
    code.WaitFor(never);
  });
  auto running = installation.Start(
      program, {.environment = test::With_Roomy_Disk({fmt::format(
                    "PATH={}:{}", tools.Path().string(), path != nullptr ? path : "")})});
  ASSERT_TRUE(running->WaitForPrinted("listo")) << running->Log();
  const std::time_t now = std::time(nullptr);
  for (std::time_t second = now - 1; second <= now + 10; ++second) {
    std::tm parts{};
    localtime_r(&second, &parts);
    fs::create_symlink(
        "mio.txt", fmt::format("qz.{:04}{:02}{:02}_{:02}{:02}{:02}.dmp.{}", parts.tm_year + 1900,
                               parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                               parts.tm_sec, running->Handle().Id()));
  }
  running->Handle().Signal(SIGSEGV);
  const test::RunResult result = running->Finish();

  EXPECT_EQ(test::Read_File("mio.txt"), kOwnBytes);
  EXPECT_THAT(result.errors, HasSubstr("in a dump file qz.")) << result.errors;
}

// A second key, so that damage to the last page of entries spares the reads by the first.
FileHandle Declare_Two_Keys(ProgramBuilder& program) {
  return program.KeyedFile("cuentas", {Int32("numero"), Int32("otro"), Text("nota", 400)},
                           Key("numero"), Key("otro"));
}

// The draft of a keyed file that is made, or rebuilt in a fresh file once only its entries were
// damaged, is written by the database engine, which follows a link at a draft's name and makes
// the file that a dangling one leads to. Another user of the data folder who puts a link at that
// name as the engine opens it gets neither the user's own file written nor a file made there.
TEST_F(SideFiles, AKeyedFilesDraftIsNeverWrittenThroughALinkPutAtItsName) {
  ProgramBuilder maker("hacer");
  const FileHandle made = Declare_Two_Keys(maker);
  maker.Start([&](Code& code) {
    code.Open(made);
    code.Close(made);
    code.Print("hecho");
  });
  ProgramBuilder filler("llenar");
  const FileHandle filled = Declare_Two_Keys(filler);
  const Expr number = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(filled);
    code.For(number, 1, 2000, [&] { code.Write(filled, {number, 100000 - number, "nota"}); });
    code.Print("lleno");
  });
  ProgramBuilder rebuilder("reconstruir");
  const FileHandle rebuilt = Declare_Two_Keys(rebuilder);
  rebuilder.Start([&](Code& code) {
    Rebuild_Files(code, {rebuilt});
    code.Print("reconstruido");
  });

  const fs::path data = installation / "cuentas.dat";
  for (const bool rebuild : {false, true}) {
    for (const bool dangling : {false, true}) {
      const std::string state = fmt::format("{} {}", rebuild ? "rebuild" : "make",
                                            dangling ? "dangling link" : "link to a file");
      fs::remove(data);
      fs::remove(installation / "cuentas.idx");
      const fs::path own = installation / "mio.dat";
      fs::remove(own);
      if (!dangling) test::Write_File(own, "");
      if (rebuild) {
        ASSERT_THAT(installation.Run(filler).printed, Contains("lleno")) << state;
        const std::vector<Leaf> entries = Leaves_Of(data, "entries");
        ASSERT_FALSE(entries.empty()) << state;
        Garble_Page(data, entries.back().page, 1000, 300);
      }
      const test::RunResult result =
          installation.Run(rebuild ? rebuilder : maker,
                           {.environment = test::Linked_At_Creation(data.string() + "-", own)});

      EXPECT_EQ(result.exitCode, 0) << state << result.log;
      EXPECT_THAT(result.printed, Contains(rebuild ? "reconstruido" : "hecho")) << state;
      if (rebuild) {
        EXPECT_THAT(result.log, HasSubstr("so the entries are made anew")) << state;
      }
      EXPECT_EQ(fs::exists(own), !dangling) << state;
      if (!dangling) {
        EXPECT_EQ(fs::file_size(own), 0u) << state;
      }
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data))) << state;
      for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kiv-"))
            << state << ": " << entry.path();
      }
    }
  }
}

// A maker killed as its draft was written leaves the folder that held it; the next program
// that makes a file there removes it, once its owner is gone, and leaves the folder of one that
// lives.
TEST_F(SideFiles, TheDraftFolderOfAKilledMakerIsSweptByTheNextMaker) {
  ProgramBuilder maker("hacer");
  Write_Account(maker, 1);
  const test::RunResult killed =
      installation.Run(maker, {.environment = test::Killed_After_Write(".drafts.tmp/cuentas.dat")});
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.log;
  std::vector<fs::path> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory())) {
    if (entry.path().filename().string().starts_with(".kiv-")) left.push_back(entry.path());
  }
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(fs::exists(left[0] / "cuentas.dat"));
  EXPECT_FALSE(fs::exists("cuentas.dat"));
  // As a maker that is still at work leaves it.
  const fs::path living = installation / fmt::format(".kiv-{}-1.drafts.tmp", getpid());
  fs::create_directory(living);
  fs::permissions(living, fs::perms::owner_all);
  test::Write_File(living / "cuentas.dat", "");

  const test::RunResult made = installation.Run(maker);
  EXPECT_THAT(made.printed, Contains("escrito")) << made.log;
  EXPECT_FALSE(fs::exists(fs::symlink_status(left[0]))) << left[0];
  EXPECT_TRUE(fs::exists(living / "cuentas.dat"));
}

// A keyed file's ".idx" carries only its users' locks and a line that says what it is. Where a pair
// is to be made, or its ".idx" mended, a link or a second name at that name is followed only to a
// marker that is there: a file of the user's is never written over, and a link that leads nowhere
// makes nothing. Both names of a pair may be links on purpose.
TEST_F(SideFiles, AKeyedFilesMarkerIsNeverWrittenThroughALinkAtItsName) {
  enum class Leads { ToOwnFile, Nowhere, ToAMarker, AsASecondNameOfOwnFile };
  const struct {
    const char* state;
    bool pairThere;
    Leads leads;
  } cases[] = {
      {"a link to a file of the user's where the file is to be made", false, Leads::ToOwnFile},
      {"a link that leads nowhere", false, Leads::Nowhere},
      {"a link to a file of the user's beside the data file", true, Leads::ToOwnFile},
      {"a second name of a file of the user's", false, Leads::AsASecondNameOfOwnFile},
      {"both names linked to a pair elsewhere", true, Leads::ToAMarker},
  };
  ProgramBuilder maker("hacer");
  Write_Account(maker, 1);
  ProgramBuilder writer("escribir");
  Write_Account(writer, 2);
  for (const auto& [state, pairThere, leads] : cases) {
    for (const char* name : {"cuentas.dat", "cuentas.idx", "otra", "mio.txt"}) fs::remove_all(name);
    if (pairThere) {
      ASSERT_THAT(installation.Run(maker).printed, Contains("escrito")) << state;
    }
    fs::remove("cuentas.idx");
    if (leads == Leads::ToAMarker) {
      fs::create_directory("otra");
      fs::rename("cuentas.dat", "otra/cuentas.dat");
      ASSERT_THAT(installation.Run(maker).printed, Contains("escrito")) << state;
      fs::rename("cuentas.dat", "otra/cuentas.dat");
      fs::rename("cuentas.idx", "otra/cuentas.idx");
      fs::create_symlink("otra/cuentas.dat", "cuentas.dat");
      fs::create_symlink("otra/cuentas.idx", "cuentas.idx");
    } else if (leads == Leads::AsASecondNameOfOwnFile) {
      test::Write_File("mio.txt", kOwnBytes);
      fs::create_hard_link("mio.txt", "cuentas.idx");
    } else {
      if (leads == Leads::ToOwnFile) test::Write_File("mio.txt", kOwnBytes);
      fs::create_symlink("mio.txt", "cuentas.idx");
    }
    const test::RunResult result = installation.Run(writer);

    EXPECT_TRUE(leads == Leads::AsASecondNameOfOwnFile ? fs::hard_link_count("mio.txt") == 2
                                                       : fs::is_symlink("cuentas.idx"))
        << state;
    if (leads == Leads::ToAMarker) {
      EXPECT_THAT(result.printed, Contains("escrito")) << state << result.log;
      continue;
    }
    EXPECT_THAT(result.printed, Not(Contains("escrito"))) << state;
    if (leads == Leads::Nowhere) {
      EXPECT_FALSE(fs::exists("mio.txt")) << state;
    } else {
      EXPECT_EQ(test::Read_File("mio.txt"), kOwnBytes) << state;
    }
    EXPECT_THAT(result.log,
                HasSubstr(leads == Leads::AsASecondNameOfOwnFile
                              ? "cuentas.idx is not a file of its own: a file with a second name"
                              : "cuentas.idx is not a file of its own: a symbolic link"))
        << state << result.log;
  }
}

// The data file itself may be a link on purpose, but one that is made is made where it stands:
// a dangling link that another user left at its name makes nothing where it leads.
TEST_F(SideFiles, ADanglingLinkAtANewDataFilesNameMakesNothingWhereItLeads) {
  fs::create_directory("ajeno");
  fs::create_symlink("ajeno/hecho", "nueva");
  ProgramBuilder program;
  const FileHandle file = program.SequentialFile("nueva", {Text("nombre", 4)});
  program.Start([&](Code& code) {
    code.Open(file);
    code.Write(file, {"NUEV"});
    code.Print("escrito");
  });
  const test::RunResult result = installation.Run(program);
  EXPECT_FALSE(fs::exists("ajeno/hecho")) << result.log;
  EXPECT_TRUE(fs::is_symlink("nueva"));
  EXPECT_THAT(result.printed, Not(Contains("escrito"))) << result.log;
}

// A named pipe at a sequential data file's name, or at a file of lines, stops no program.
TEST_F(SideFiles, ANamedPipeAtADataFilesNameStopsNoProgram) {
  for (const bool lines : {false, true}) {
    const std::string pipe = lines ? "lineas.txt" : "lista";
    fs::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0) << pipe;
    ProgramBuilder program;
    if (lines) {
      program.Start([&](Code& code) {
        code.Print(Builtin(Fn::EscribirArchivo, {"lineas.txt", "linea"}));
        code.Print("hecho");
      });
    } else {
      Insert_First(program, false);
    }
    const test::RunResult result = installation.Start(program)->Finish();
    EXPECT_NE(result.exitCode, SIGKILL + 128) << pipe << " stopped the program";
    if (lines) {
      EXPECT_THAT(result.printed, Contains("hecho")) << result.log;
      EXPECT_THAT(result.printed, Not(Contains("0"))) << result.log;
    } else {
      EXPECT_THAT(result.printed, Not(Contains("insertado"))) << result.log;
    }
    struct stat status {};
    EXPECT_TRUE(lstat(pipe.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) << pipe;
    fs::remove(pipe);
  }
}

}  // namespace
}  // namespace kiv::builder
