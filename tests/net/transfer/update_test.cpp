// "REVISAR DIRECTORIO" against nginx, and the launcher's part in an update.

#include "agent_fixture.h"
#include "qz/base/text.h"
#include "runkiv/rollback.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

// Fixture for checks of the directory "mesa" at version v1. A test publishes files and a list on
// the server, runs a program that checks the directory, and compares the printed event numbers and
// what lies in the installation, in the waiting folder and in the backstep.
class Update : public AgentFixture {
 protected:
  // A check needs this file to know the installed version: without it the check ends with 58 and
  // 53. Its v1 is also the folder name in remote and waiting.
  Update() { Write_File(base / "objetos/cur.ver", "v1\r\n"); }

  // Publishes a file, and gives its line of the list.
  std::string Offer(const std::string& name, std::string_view content, char flag = 'O',
                    std::string_view text = "") {
    // The list writes names with backslashes, while the server's folders need slashes.
    Publish_Packed(remote / Replace_Char_All(name, '\\', '/'), content);
    return List_Entry(name, content, flag, text);
  }
  void PublishList(const std::string& text) {
    // Each list is dated ten seconds after the one before, the first at kPublished + 10, so a test
    // that publishes twice never leaves the second with the time of the first.
    listTime += 10;
    Publish_Packed(remote / "objetos/mesa.aa", text, listTime);
    Publish(remote / "objetos/mesa.aa", text, listTime);
  }
  std::vector<std::string> Check(int events) {
    return Events(To(server.Port()), events, [](Code& code) { Check_Directory(code, "Mesa"); });
  }

  // Declared before remote, whose initializer reads it.
  const test::Nginx server;
  const fs::path remote = server / "mta/v1/mesa";
  const fs::path waiting = base / "versions/v1/mesa";
  const fs::path backstep = base / "versions/backstep/backstep1";
  std::time_t listTime = kPublished;
};

TEST_F(Update, ADirectUpdateIsInstalledWithABackstepThatTheLauncherUndoes) {
  Write_File(base / "objetos/mesa/a.fed", "viejo");
  Write_File(base / "objetos/mesa/igual.fed", "igual");
  Write_File(base / "objetos/kiv", "#!/bin/sh\n");
  // The mode is written in lower case, with spaces and a trailing remark, and A.FED has to replace
  // the a.fed on disk. igual.fed is listed but not published, as its content already matches: two
  // files are fetched, hence two 56 and then 51.
  PublishList("$ directo ; al momento\r\n" + Offer(R"(objetos\mesa\A.FED)", "nuevo") +
              List_Entry(R"(objetos\mesa\igual.fed)", "igual") +
              Offer(R"(objetos\util.exe)", "programa"));
  EXPECT_THAT(Check(3), ElementsAre("56", "56", "51"));
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "nuevo");
  EXPECT_EQ(access((base / "objetos/util.exe").c_str(), X_OK), 0);
  EXPECT_EQ(Read_File(backstep / "objetos/mesa/a.fed"), "viejo");
  EXPECT_EQ(Read_File(backstep / "bstype"), "mesa\r\n");
  EXPECT_EQ(Read_File(base / "objetos/backstep"), "STEP\r\n");
  EXPECT_THAT(Check(1), ElementsAre("51"));
  EXPECT_TRUE(fs::exists(backstep / "objetos/mesa/a.fed"))
      << "a check that finds nothing new makes no backstep";

  // Tomorrow's code too, in case the test runs across midnight.
  test::Set_Variable("QZ_BACKSTEP_KEY", "support");
  const std::time_t now = std::time(nullptr);
  Write_File("typed", runkiv::Access_Code(now) + "\n" + runkiv::Access_Code(now + 3600) + "\n");
  File input;
  // The launcher reads the typed codes from this descriptor, so the file stays open until the
  // launcher has run.
  input.Open("typed", O_RDONLY);
  test::Run_Command({.program = test::System_Directory() / "runkiv",
                     .arguments = {"mesa", "/U", "DDIR=" + (base / "objetos").native()},
                     .input = input.Get()});
  EXPECT_EQ(Read_File(base / "objetos/mesa/a.fed"), "viejo");
  // The update added this file, so there is no older copy to put back and the rollback has to
  // remove it.
  EXPECT_FALSE(fs::exists(base / "objetos/util.exe"));
}

// Prints its edition from a module of its own, before an update and after it.
void Build_Self_Updater(ProgramBuilder& program, const Connection& server, const char* edition) {
  constexpr int kUpdateCompleted = 51;
  program.Header().networkFlags = kDirectNode;
  // The procedure sits alone in module 2, so that replacing d0002.fed changes the printed text and
  // leaves the module that is running as it was.
  program.InModule(2);
  const auto showEdition = program.Procedure("edicion", [&](Code& code) { code.Print(edition); });
  program.InModule(1);
  const MessageHandle notice = Net_Event_Message(program);
  On_Arrival(program, notice, [&](Code& code) {
    code.If(notice["evento"] == kAgentConnectedEvent, [&] { Check_Directory(code, "mesa"); });
  });
  const MessageHandle event = Transfer_Event_Message(program);
  On_Arrival(program, event, [&](Code& code) {
    code.If(event["evento"] == kUpdateCompleted, [&] {
      code.Call(showEdition);
      code.Finish();
    });
  });
  program.Start([&](Code& code) {
    code.Call(showEdition);
    Connect(code, server);
    Serve(code);
  });
}

TEST_F(Update, ARunningProgramGoesOnWithTheModuleThatWasJustInstalled) {
  ProgramBuilder installed("mesa");
  ProgramBuilder published("mesa");
  Build_Self_Updater(installed, To(server.Port()), "viejo");
  Build_Self_Updater(published, To(server.Port()), "nuevo");
  // Only module 2 of the second program is offered. Both programs come from the same function and
  // differ in the text alone, so the installed module 1 can call the new module 2.
  PublishList("$DIRECTO\r\n" + Offer(R"(bin\mesa\d0002.fed)", published.Files().at("d0002.fed")));
  EXPECT_THAT(Finish(*installation.Start(installed, Options())), ElementsAre("viejo", "nuevo"));
}

TEST_F(Update, ChangesWaitForTheLauncherWithTablesInPairs) {
  Write_File(base / "objetos/kiv", "#!/bin/sh\n");
  Write_File(base / "datos/usada.dat", "con cambios locales");
  Write_File(base / "datos/bonos.dat", "vieja");
  Write_File(base / "objetos/ctree.crc", "bonos.dat`1`x\r\n");
  // The index is published but its list line is dropped: it has to be fetched because its table
  // is. The two 56 below are for bonos.dat and bonos.idx.
  Offer(R"(datos\bonos.idx)", "indice");
  // usada.dat differs from its list line but, unlike bonos.dat, is not named in ctree.crc. It is
  // neither fetched nor replaced.
  PublishList("$ACTUALIZA\r\n" + Offer(R"(datos\bonos.dat)", "tabla", 'D', "C") +
              List_Entry(R"(datos\usada.dat)", "otra", 'D', "C"));
  EXPECT_THAT(Check(3), ElementsAre("56", "56", "51"));
  EXPECT_EQ(Read_File(waiting / "do.copy"), "ACTUALIZA\r\n");
  EXPECT_EQ(Read_File(base / "datos/bonos.dat"), "vieja");

  test::Run_Command(
      {test::System_Directory() / "runkiv", {"mesa", "DDIR=" + (base / "objetos").native()}});
  EXPECT_EQ(Read_File(base / "datos/bonos.dat"), "tabla");
  EXPECT_EQ(Read_File(base / "datos/bonos.idx"), "indice");
  EXPECT_EQ(Read_File(base / "datos/usada.dat"), "con cambios locales");
}

TEST_F(Update, AVersionThatIsAlreadyHereGetsOnlyTheMarkersItLacks) {
  Write_File(waiting / "objetos/a", "uno");
  // The content differs from the "PENDIENTE" of a new marker, so writing it again would show.
  Write_File(waiting / "end.ver", "visto\r\n");
  PublishList("$PENDIENTE\r\n$ACTUALIZA\r\n" + List_Entry(R"(objetos\a)", "uno"));
  EXPECT_THAT(Check(1), ElementsAre("51"));
  EXPECT_EQ(Read_File(waiting / "do.copy"), "ACTUALIZA\r\n");
  EXPECT_EQ(Read_File(waiting / "end.ver"), "visto\r\n");
}

TEST_F(Update, ADirectVersionThatCameEarlierIsInstalledWithoutFetchingIt) {
  Write_File(base / "objetos/a", "viejo");
  Write_File(waiting / "objetos/a", "uno");
  // List_Entry publishes nothing, so the check can succeed only with the copy that waits.
  PublishList("$DIRECTO\r\n" + List_Entry(R"(objetos\a)", "uno"));
  EXPECT_THAT(Check(1), ElementsAre("51"));
  EXPECT_EQ(Read_File(base / "objetos/a"), "uno");
  EXPECT_EQ(Read_File(backstep / "objetos/a"), "viejo");
  EXPECT_EQ(Read_File(base / "objetos/backstep"), "STEP\r\n");
}

TEST_F(Update, AWrongChecksumInstallsNothingAndWhatCameIsKeptForTheNextCheck) {
  Write_File(base / "objetos/b", "bueno");
  const std::string first = "$DIRECTO\r\n" + Offer(R"(objetos\a)", "uno");
  // The server's copy does not match the checksum of "dos" in the list. One file arrives whole
  // (56), this one fails (107), and the check ends with 53 without installing either.
  Offer(R"(objetos\b)", "dañado");
  PublishList(first + List_Entry(R"(objetos\b)", "dos"));
  EXPECT_THAT(Check(3), ElementsAre("56", "107", "53"));
  EXPECT_EQ(Read_File(base / "objetos/b"), "bueno");
  EXPECT_FALSE(fs::exists(base / "objetos/a"));

  PublishList(first);
  // With the server's copy gone, the file can come only from what the failed check kept.
  fs::remove(remote / "objetos/a.gz");
  EXPECT_THAT(Check(1), ElementsAre("51"));
  EXPECT_EQ(Read_File(base / "objetos/a"), "uno");
}

TEST_F(Update, ACheckEndsWithoutAVersionAListOrSafeNames) {
  EXPECT_THAT(Check(2), ElementsAre("112", "53"));
  // A name that climbs out of the installation, an absolute one, one with a drive and one with a
  // wildcard.
  for (const char* name : {R"(objetos\..\..\fuera)", R"(\tmp\fuera)", "c:fuera", "objetos/*"}) {
    PublishList("$DIRECTO\r\n" + List_Entry(name, "x"));
    EXPECT_THAT(Check(2), ElementsAre("59", "53")) << name;
  }
  // The last list is still on the server, yet the answer is now 58 and not 59: the missing version
  // is noticed before the names are judged.
  fs::remove(base / "objetos/cur.ver");
  EXPECT_THAT(Check(2), ElementsAre("58", "53"));
}

TEST_F(Update, ASecondCheckTakesOverAndAUsersDownloadIsStillReported) {
  PublishList("$PENDIENTE\r\n" + Offer(R"(objetos\a)", "uno"));
  Publish(server / "mta/x/f", "f");
  const auto running = Start(To(server.Port()), 0, [](Code& code) {
    Download(code, "f", "x");
    Check_Directory(code, "mesa");
    Check_Directory(code, "mesa%v1");
  });
  // 51 ends the check and 61 the download. Which comes first is not fixed, so each is waited for
  // by itself.
  EXPECT_TRUE(running->WaitForPrinted("51"));
  EXPECT_TRUE(running->WaitForPrinted("61"));
  EXPECT_EQ(Read_File(waiting / "objetos/a"), "uno");
  EXPECT_EQ(Read_File(waiting / "end.ver"), "PENDIENTE\r\n");
}

}  // namespace
}  // namespace kiv::builder
