/*
 * Checks how a program settles its surroundings at start and how it ends on a fatal error. Reading
 * the configuration takes the system directory from DDIR, makes it the current directory, puts it
 * ahead in PATH and then serves paths and limits from one shared configuration. The tests of fatal
 * paths run in child processes, because those calls end the process and what they print is part of
 * the result. Environment variables, callbacks and the message presenter are state of the whole
 * process.
 */
#include "qz/base/start_configuration.h"

#include <gmock/gmock.h>

#include "platform/environment.h"
#include "qz/base/env.h"
#include "qz/base/fatal.h"
#include "qz/base/message_box.h"
#include "qz/base/streams.h"
#include "support/locations.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using testing::ExitedWithCode;

std::string Shipped_File() { return test::Read_File(test::System_Directory() / "qconfig.cfg"); }

TEST(StartConfiguration, SettlesDirectoriesAndReadsTheShippedFile) {
  const fs::path application = fs::current_path() / "app";
  test::Write_File("app/objetos/qconfig.cfg", Shipped_File());
  fs::create_directory("app/media");
  // At 2000 characters the path is beyond what Get_Env hands out, so further down it reads as
  // absent, although the native variable holds it in full with the new directory in front.
  const std::string longPath(2000, 'p');
  Set_Env("PATH", longPath);
  Set_Env("DDIR", "APP\\objetos\\");
  // Stays open during the read below, which must succeed although the file is in use.
  const Stream heldByAnother = Open_Text_Read("app/objetos/qconfig.cfg");

  Read_Start_Configuration();
  const StartConfiguration& read = Start_Configuration();
  EXPECT_EQ(fs::current_path(), application / "objetos");
  EXPECT_EQ(read.baseDirectory, Program_Path(application));
  EXPECT_EQ(read.finishRequestPath, read.baseDirectory + "\\objetos\\TERMINAR");
  EXPECT_EQ(Native_Path(Media_Path_File("x.wav")), application / "media/x.wav");
  EXPECT_EQ(System_Path_File("sub\\x.wav"), "sub\\x.wav");
  EXPECT_EQ(environment::Get_Native("PATH"), (application / "objetos:").string() + longPath);
  EXPECT_EQ(Get_Env("PATH"), std::nullopt);
  EXPECT_EQ(read.directories[3], read.systemDirectory);

  // Leaves out the directories, which depend on where the test runs. The other values of the
  // shipped file must equal the defaults built into the structure.
  const auto values = [](const StartConfiguration& c) {
    return std::tuple(c.fileNameLength, c.pathLength, c.extensionLength, c.loaderTextLength,
                      c.lineLength, c.secondTextLength, c.messageTextLength, c.maximumItemLength,
                      c.programExtension, c.fallbackName, c.startDirectory);
  };
  EXPECT_EQ(values(read), values(StartConfiguration{}));
  Free_Start_Configuration();
}

TEST(StartConfiguration, FlawedFileIsFatal) {
  Set_Env("DDIR", ".");
  EXPECT_EXIT(Read_Start_Configuration(), ExitedWithCode(1),
              "Al abrir para entrada, archivo .*qconfig.cfg");
  const std::pair<const char*, const char*> cases[] = {
      {" 80 ; comment\r\n;\r\n", "Anormal fin de archivo"},
      {"12a", "Parametro no numerico 12a"},
      {"1234567", "Longitud ilegal de Parametro 1234567"},
      {"0", "Parametro no puede ser 0"},
      {"65536", "Parametro no puede ser 65536"},
      {"65537\n1\n1\n65536\nx", "Parametro no numerico x"},
  };
  // The first item 65536 is refused just as 0 is, while 65537 passes. In the longer case 65536
  // passes as the fourth item, since the complaint is about the x after it.
  for (const auto& [content, message] : cases) {
    test::Write_File("qconfig.cfg", content);
    EXPECT_EXIT(Read_Start_Configuration(), ExitedWithCode(1), message);
  }
}

TEST(Environment, GivesOnlyValuesThatFitWhole) {
  const std::string fits(1023, 'x');
  const struct {
    std::string value;
    std::optional<std::string> read;
  } cases[] = {{"", std::nullopt}, {fits, fits}, {fits + 'x', std::nullopt}, {"a=b", "a=b"}};
  // The longest value that can be read has 1023 characters; one more gives nothing rather than a
  // cut text. An empty value also reads as absent, and names match in either case.
  for (const auto& [value, read] : cases) {
    ASSERT_TRUE(Set_Env("QZ_VALUE", value));
    EXPECT_EQ(Get_Env("qz_value"), read) << value.size();
  }
  ASSERT_TRUE(Set_Env("QZ_VALUE", std::nullopt));
  EXPECT_EQ(environment::Get("QZ_VALUE"), std::nullopt);
  EXPECT_FALSE(Set_Env("A=B", "c"));
}

TEST(FatalExit, RunsTheCallbackOnceAndNeverReadsAsSuccess) {
  const auto fail = [](std::int16_t code) {
    Set_Exit_Callback([](bool failed) {
      Show_Message(failed ? "failed" : "fine");
      // Calling back into the exit callback must not start it again, so "failed" is printed once.
      Run_Exit_Callback(failed);
    });
    Set_Error_State(code, "a\xF1o", "x.dat");
    Fatal_Exit();
  };
  EXPECT_EXIT(fail(7), ExitedWithCode(7), "^Mensaje: failed\nMensaje: ERROR 7: año x.dat\n$");
  // An exit status keeps the low eight bits, and 512 is 2 * 256, which would read as 0, that is,
  // success. The process therefore ends with 1.
  EXPECT_EXIT(fail(512), ExitedWithCode(1), "ERROR 512");
  EXPECT_EXIT(fail(0), ExitedWithCode(0), "^Mensaje: fine\n$");
}

TEST(FatalExit, LackOfMemorySavesDataButSkipsTheCallback) {
  const auto runOut = [] {
    Set_Exit_Callback([](bool) { Show_Message("callback"); });
    At_Process_Exit([] { Show_Message("saved"); });
    Exit_When_Out_Of_Memory();
    // Calls the installed handler directly, with no need to use up the memory.
    std::get_new_handler()();
  };
  EXPECT_EXIT(runOut(), ExitedWithCode(1),
              "^Mensaje: No hay memoria. Se cancela el programa\nMensaje: saved\n$");
}

TEST(MessageBox, AnswersNoUntilThereIsAPresenter) {
  EXPECT_FALSE(Ask_Yes_No("Sure?"));
  Set_Message_Presenter([](const MessageBox&) { return BoxAnswer::Yes; });
  EXPECT_TRUE(Ask_Yes_No("Sure?"));
  // The presenter is shared by the whole process and must not answer for later tests.
  Set_Message_Presenter({});
}

}  // namespace
}  // namespace kiv
