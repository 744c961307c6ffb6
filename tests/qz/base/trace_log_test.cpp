/*
 * Exercises the log from the rendering of single items to the files on disk. Items are rendered
 * into chunks, a writer thread takes queued lines and writes them, and the log file is set aside
 * under a numbered name when it is full. The fixture sets clock, time zone, hooks and writer
 * before each of its tests and undoes the shared parts afterwards. Other tests drive the writer,
 * the log file and the second log directly. Tests read the file back after a call that has brought
 * the lines to disk, such as switching off or stopping.
 */
#include "qz/base/trace_log.h"

#include <gmock/gmock.h>

#include <latch>
#include <thread>

#include "qz/base/fatal.h"
#include "qz/base/log_file.h"
#include "qz/base/log_hooks.h"
#include "qz/base/log_writer.h"
#include "qz/base/manual_clock.h"
#include "qz/base/second_log.h"
#include "qz/base/trace_position.h"
#include "support/scratch.h"

namespace kiv {
namespace {

using namespace std::string_literals;
using test::Read_File;
using test::Write_File;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

std::string Rendered(std::initializer_list<LogItem> items) {
  LogChunk chunk;
  chunk.Append(items);
  // Control characters are blanked over the whole chunk, and only if it holds raw bytes.
  if (chunk.holdsRawBytes) Blank_Line_Controls(chunk.text);
  return chunk.text;
}

void Write_Full_Log(const fs::path& path) {
  Write_File(path, "");
  // Resizing makes a file of the limit's size without writing its contents.
  fs::resize_file(path, LogFile::kLargestSize);
}

TEST(LogItem, Renders) {
  using Item = LogItem;
  EXPECT_EQ(Rendered({Item::Bracketed("a"), Item::Integer(-3), Item::Bits(5), Item::Real(1.5)}),
            " [a]  -300000101  1.500000");
  // The line feed inside the raw text becomes a blank and its trailing zero bytes vanish, while
  // the line break that ~ asks for stays.
  EXPECT_EQ(Rendered({Item::Raw("A\nB\0\0"s), Item::Raw(""), Item::Bracketed("~next")}),
            "  \"A B\"\"\"\n\t\t\tnext");
  // A number after ~ is a column: "ab" is padded with 4 blanks to column 6.
  EXPECT_EQ(Rendered({Item::Plain("ab"), Item::Bracketed("~6 cd")}), "ab    cd");
  // 19996 characters and the mark @@@ make 19999; what follows, the y included, is lost.
  EXPECT_EQ(Rendered({Item::Plain(std::string(30000, 'x')), Item::Plain("y")}),
            std::string(19996, 'x') + "@@@");
}

class TraceLog : public testing::Test {
 protected:
  TraceLog() {
    test::Set_Variable("TZ", "UTC");
    tzset();
    Log_Hooks().sourceName = [](std::uint16_t source) -> std::optional<std::string> {
      if (source == 1) return "ventas";
      return std::nullopt;
    };
    Set_Error_Logging(ErrorLogging::Running);
    Log_Writer_Start();
  }

  // Logging is switched off before the writer stops, and the hooks go last because they are shared
  // with other tests.
  ~TraceLog() override {
    Log_Switch(false);
    Log_Writer_Stop();
    Log_Hooks() = {};
  }

  // 2024-01-07 12:00:00 UTC. As a member it is in place before the constructor's body starts the
  // writer, and it outlives the destructor's body.
  ManualClock clock_{1'704'628'800};
};

TEST_F(TraceLog, WritesOnlyWhatIsSwitchedOn) {
  Trace("early");
  EXPECT_FALSE(fs::exists("qz.log"));

  Write_File("cur.ver", "7.1\r\nmore");
  Set_Trace_Position(1, 12);
  // Turns on the Files detail but not Windows, so the "unwanted" line below must not appear.
  Set_Log_Detail("f?");
  // The result is the state before the call: off here, on at the second switch.
  EXPECT_FALSE(Log_Switch(true));
  Trace(LogDetailFlags::Files, "LEER {}", 5);
  Log_Trace_Value("r", 2);
  Trace(LogDetailFlags::Windows, "unwanted");
  EXPECT_TRUE(Log_Switch(false));

  EXPECT_THAT(Read_File("qz.log"), StartsWith("\nModule: "));
  EXPECT_THAT(Read_File("qz.log"),
              EndsWith("\nVersions: (7.1) KIV 14.0.4.px64 OBJ Unknown FED Unknown\nQZN: \n"
                       "\n20240107-120000<DS>12:00:00 ventas(12) \nventas(12) t(0) LEER 5 r  2"));
}

TEST_F(TraceLog, ErrorsAndForcedLinesAreWrittenWhileOff) {
  std::vector<std::string> recorded;
  Log_Hooks().recordError = [&](std::string_view text) { recorded.emplace_back(text); };
  // A value of 0 is still logged, but only the nonzero one reaches the recordError hook.
  Log_Error_Value("quiet", 0);
  Log_Error_Value("loud", 7);
  EXPECT_THAT(Read_File("qz.log"),
              EndsWith("12:00:00  [quiet] []  0\n20240107-120000<DS>12:00:00  [loud] [ V=]  7"));
  EXPECT_THAT(recorded, testing::ElementsAre("loud"));

  std::jthread([] { Log_Error("from a worker"); }).join();
  EXPECT_THAT(Read_File("qz.log"), EndsWith("\n\t\t\tr(0) from a worker"));
  {
    ForcedLogSection forced;
    Log_Force_Line("inside", "NET");
  }
  EXPECT_THAT(Read_File("qz.log"), EndsWith("NET: inside"));
  EXPECT_FALSE(Log_Is_On());
}

TEST_F(TraceLog, LosesNoLineOfAnyThreadAtShutDown) {
  constexpr int kLines = 5000;
  Log_Switch(true);
  {
    const auto write = [] {
      for (int i = 0; i < kLines; ++i) Log_Trace_Value("\xA7", 0);
    };
    std::jthread first(write);
    std::jthread second(write);
    write();
  }
  Log_Writer_Stop();
  EXPECT_EQ(std::ranges::count(Read_File("qz.log"), '\xA7'), 3 * kLines);
}

TEST_F(TraceLog, FullLogIsSetAsideInItsOwnDirectory) {
  Write_Full_Log("v1.2/qz.log");
  // With qz1.log taken, the full log becomes qz2.log. The dot in the directory's name must not
  // pass for the start of the extension.
  Write_File("v1.2/qz1.log", "older");
  test::Set_Variable("QZLOGFILE", "V1.2\\qz.log");
  Log_Force_Line("fresh");
  EXPECT_EQ(fs::file_size("v1.2/qz2.log"), LogFile::kLargestSize);
  EXPECT_EQ(Read_File("v1.2/qz1.log"), "older");
  EXPECT_THAT(Read_File("v1.2/qz.log"), HasSubstr("KIV: fresh"));
}

TEST(LogFile, SharedLogIsSetAsideOnlyOnce) {
  Write_Full_Log("qz.log");
  LogFile ours;
  LogFile theirs;
  ours.Open("qz.log", /*writeThrough=*/true);
  theirs.Open("qz.log", /*writeThrough=*/false);
  theirs.Append("a");
  ours.Append("b");
  // Both objects opened the same full log, yet they end up in the same new file, and a single
  // number was used.
  EXPECT_EQ(Read_File("qz.log"), "ab");
  EXPECT_FALSE(fs::exists("qz2.log"));
}

TEST_F(TraceLog, CarriesOnAfterAFullDiskOrAFailedOpen) {
  // On /dev/full each write fails for lack of space, and the second name has no directory. Neither
  // may stop the third from being written.
  for (const char* name : {"/dev/full", "missing/qz.log", "good.log"}) {
    test::Set_Variable("QZLOGFILE", name);
    Log_Force_Line(name);
  }
  EXPECT_THAT(Read_File("good.log"), EndsWith("KIV: good.log"));
}

TEST_F(TraceLog, KeepsTheFieldsOfErrorTexts) {
  Set_Trace_Position(1, 12);
  Set_Trace_Position(1, 20000);
  Set_Trace_Position(2, 13);
  // Neither the number 20000 nor source 2, which the hook cannot name, has replaced the last good
  // position.
  EXPECT_EQ(Error_Field_Position(), "ventas(12)");
  Set_Error_Object_Name("ficha");
  EXPECT_EQ(Error_Field_Position(), "<Instruccion indefinida>");
  Set_Error_Item_Name("precio");
  EXPECT_EQ(Error_Field_Item(), "precio");
  // The item name serves one error text and is then forgotten.
  EXPECT_EQ(Error_Field_Item(), "Unknown");
}

TEST(LogWriter, QueuedLinesSurviveAFatalExit) {
  const auto run = [] {
    // The writer is started inside the statement because a thread of the parent would not exist in
    // the forked child.
    Log_Writer_Start();
    Log_Switch(true);
    for (int i = 0; i <= 2000; ++i) Trace("line {}", i);
    Fatal_Text("stop");
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1), "ERROR 1: stop");
  EXPECT_THAT(Read_File("qz.log"), EndsWith("line 2000 "));
}

TEST(LogWriter, ACrashHandlerTakesTheLinesThatWait) {
  std::latch writing(1);
  std::latch mayGoOn(1);
  LogWriter writer({.write =
                        [&](std::string_view) {
                          // The latch may be counted down once only, so the two waiting lines must
                          // be taken before the writer can reach them.
                          writing.count_down();
                          mayGoOn.wait();
                        },
                    .flush = [] {},
                    .close = [] {},
                    .idleTime = std::chrono::seconds(1)});
  writer.Start();
  for (const char* line : {"being written", "second", "third"}) writer.Write(line);
  // Until the first line is inside the write callback it could still be in the queue and be taken
  // as pending.
  writing.wait();
  EXPECT_EQ(writer.TakePending(), "second");
  EXPECT_EQ(writer.TakePending(), "third");
  EXPECT_EQ(writer.TakePending(), std::nullopt);
  // Must come before Stop, as the writer's thread is held in the callback until then.
  mayGoOn.count_down();
  writer.Stop();
}

TEST(SecondLog, DropsLinesUntilACloseLetsItOpenAgain) {
  Log2_Open("fix\\messages.log");
  fs::create_directory("fix");
  // The directory exists by now, but the failed open is not tried again until the log is closed.
  Log2_Write_Line("dropped");
  Log2_Close();
  Log2_Write_Line(std::string(5000, 'x'));
  Log2_Stop();
  EXPECT_EQ(Read_File("fix/messages.log"), std::string(4096, 'x') + "\r\n");
}

TEST(SecondLog, GoesOnAppendingWhenNoNameIsFree) {
  Write_Full_Log("fix.log");
  for (int number = 1; number <= 99; ++number) Write_File(fmt::format("fix{}.log", number), "");
  Log2_Open("fix.log");
  Log2_Write_Line("abc");
  Log2_Stop();
  // The 5 extra bytes are "abc" and its line end of two characters.
  EXPECT_EQ(fs::file_size("fix.log"), LogFile::kLargestSize + 5);
}

}  // namespace
}  // namespace kiv
