#include <gmock/gmock.h>
#include <unistd.h>

#include <future>

#include "platform/shared_library.h"
#include "platform/shared_memory.h"
#include "platform/window_channel.h"
#include "support/children.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

TEST(Process, RunsALineWithoutAShell) {
  const test::Outcome echoed = test::Run_Command(Command_From_Line("ECHO.exe \"a  b\" ;$HOME"));
  EXPECT_EQ(echoed.output, "a  b ;$HOME\n");

  Process process;
  EXPECT_EQ(process.Start(Command_From_Line("no-such-program")), WinError::FileNotFound);
  ASSERT_EQ(process.Start(Command_From_Line("sleep 600")), WinError::None);
  EXPECT_EQ(process.WaitFor(1ms), std::nullopt);
  EXPECT_TRUE(Process_Exists(process.Id()));
  process.Signal(SIGKILL);
  EXPECT_EQ(process.WaitFor(test::kPatience), 128 + SIGKILL);
  EXPECT_FALSE(Process_Exists(process.Id()));
}

TEST(SharedLibrary, GivesOnlyItsOwnSymbols) {
  SharedLibrary library;
  EXPECT_EQ(library.Load("absent.dll"), WinError::ModuleNotFound);
  ASSERT_EQ(library.Load("libz.so.1"), WinError::None);
  EXPECT_NE(library.Find<void()>("zlibVersion"), nullptr);
  EXPECT_EQ(library.Find<void()>("system"), nullptr);
}

TEST(SharedMemory, LivesWhileAnyoneHasItOpen) {
  SharedMemory writer;
  SharedMemory reader;
  ASSERT_EQ(writer.Create("queue/1", 100), WinError::None);
  EXPECT_EQ(reader.Create("queue/1", 100), WinError::AlreadyExists);
  ASSERT_EQ(reader.Open("queue/1"), WinError::None);
  EXPECT_TRUE(writer.HasOtherUsers());
  writer.Bytes()[99] = 'x';
  writer.Close();
  EXPECT_EQ(reader.Bytes().back(), 'x');
  reader.Close();
  EXPECT_TRUE(fs::is_empty(Runtime_Directory()));
  EXPECT_EQ(reader.Open("queue/1"), WinError::FileNotFound);
}

TEST(Instance, IsFoundByNameAndAnswersMessages) {
  InstanceLock first;
  InstanceLock second;
  const WindowAddress address{static_cast<uint32_t>(getpid()), 7};
  EXPECT_EQ(first.Acquire("../Mesa"), InstanceLock::Outcome::First);
  EXPECT_EQ(second.Acquire("../Mesa"), InstanceLock::Outcome::AlreadyHeld);
  second.Publish(address);
  first.Release();
  EXPECT_EQ(Instance_Address("../Mesa"), address);
  EXPECT_EQ(Send_To_Window(address, 1641), 0);

  WindowChannel channel;
  ASSERT_TRUE(channel.Listen());
  auto answer = std::async(std::launch::async, [&] { return Send_To_Window(address, 1641); });
  std::optional<WindowRequest> request;
  ASSERT_TRUE(test::Wait_Until([&] { return (request = channel.Accept()).has_value(); }));
  request->Answer(static_cast<int32_t>(request->window + request->message));
  EXPECT_EQ(answer.get(), 1648);

  second.Release();
  EXPECT_FALSE(Instance_Exists("../Mesa"));
}

}  // namespace
}  // namespace kiv
