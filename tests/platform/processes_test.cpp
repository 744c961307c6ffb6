/*
 * Exercises the platform layer that stands in for Windows processes, libraries, shared memory and
 * single-instance names. The instance tests follow one name from Acquire through Publish to
 * Release, with messages sent to the published address in between. Two further tests set threads
 * against each other to catch races between holders and the sweeping of left files. Several tests
 * end by checking that the runtime directory is empty, so a file left by one would fail another
 * that shares the directory.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/shared_memory.h"
#include "platform/window_channel.h"
#include "support/children.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

TEST(Process, RunsALineWithoutAShell) {
  // The quoted part stays one argument with both its spaces, and ";$HOME" arrives as written,
  // since no shell is there to split or expand it.
  const test::Outcome echoed = test::Run_Command(Command_From_Line("ECHO.exe \"a  b\" ;$HOME"));
  EXPECT_EQ(echoed.output, "a  b ;$HOME\n");

  Process process;
  EXPECT_EQ(process.Start(Command_From_Line("no-such-program")), WinError::FileNotFound);
  ASSERT_EQ(process.Start(Command_From_Line("sleep 600")), WinError::None);
  // No value means the process still runs when the time is up.
  EXPECT_EQ(process.WaitFor(1ms), std::nullopt);
  EXPECT_TRUE(Process_Exists(process.Id()));
  process.Signal(SIGKILL);
  // A process ended by a signal reports 128 plus the signal's number, as shells do: 128 + 9 = 137
  // for SIGKILL.
  EXPECT_EQ(process.WaitFor(test::kPatience), 128 + SIGKILL);
  EXPECT_FALSE(Process_Exists(process.Id()));
}

TEST(SharedLibrary, GivesOnlyItsOwnSymbols) {
  SharedLibrary library;
  EXPECT_EQ(library.Load("absent.dll"), WinError::ModuleNotFound);
  ASSERT_EQ(library.Load("libz.so.1"), WinError::None);
  EXPECT_NE(library.Find<void()>("zlibVersion"), nullptr);
  // "system" belongs to the C library, which libz itself depends on. A plain dlsym on the handle
  // would search those dependencies too, so Find has to refuse symbols from elsewhere.
  EXPECT_EQ(library.Find<void()>("system"), nullptr);
}

TEST(SharedMemory, LivesWhileAnyoneHasItOpen) {
  SharedMemory writer;
  SharedMemory reader;
  ASSERT_EQ(writer.Create("queue/1", 100), WinError::None);
  EXPECT_EQ(reader.Create("queue/1", 100), WinError::AlreadyExists);
  ASSERT_EQ(reader.Open("queue/1"), WinError::None);
  EXPECT_TRUE(writer.HasOtherUsers());
  // Index 99 is the last of the 100 bytes. Reading it back through back() shows that the reader
  // got the whole size as well as the data, and that both outlive the writer.
  writer.Bytes()[99] = 'x';
  writer.Close();
  EXPECT_EQ(reader.Bytes().back(), 'x');
  reader.Close();
  // The last user to close takes the name away, so nothing is left to open.
  EXPECT_TRUE(fs::is_empty(Runtime_Directory()));
  EXPECT_EQ(reader.Open("queue/1"), WinError::FileNotFound);
}

TEST(Instance, IsFoundByNameAndAnswersMessages) {
  InstanceLock first;
  InstanceLock second;
  const WindowAddress address{static_cast<uint32_t>(getpid()), 7};
  // Used as a file name unchanged, this would lead out of the runtime directory.
  EXPECT_EQ(first.Acquire("../Mesa"), InstanceLock::Outcome::First);
  EXPECT_EQ(second.Acquire("../Mesa"), InstanceLock::Outcome::AlreadyHeld);
  // The second holder publishes, so the address must still be found after the first lets go.
  ASSERT_EQ(second.Publish(address), WinError::None);
  first.Release();
  EXPECT_EQ(Instance_Address("../Mesa"), address);
  // Nothing listens yet, and the send returns 0 instead of waiting.
  EXPECT_EQ(Send_To_Window(address, 1641), 0);

  WindowChannel channel;
  ASSERT_TRUE(channel.Listen());
  // The send waits for its answer, so it needs a thread of its own while this one accepts the
  // request. The answer is 7 + 1641 = 1648.
  auto answer = std::async(std::launch::async, [&] { return Send_To_Window(address, 1641); });
  std::optional<WindowRequest> request;
  ASSERT_TRUE(test::Wait_Until([&] { return (request = channel.Accept()).has_value(); }));
  request->Answer(static_cast<int32_t>(request->window + request->message));
  EXPECT_EQ(answer.get(), 1648);

  second.Release();
  EXPECT_FALSE(Instance_Exists("../Mesa"));
}

// Holders that come and go remove the name's file, and each new one sweeps those of others. Two
// holders never both think themselves the first, a held name is always found, and a name that is
// let go leaves nothing.
TEST(Instance, StaysOneNameWhileHoldersComeGoAndSweep) {
  std::atomic<int> firstsHolding = 0;
  std::atomic<int> faults = 0;
  std::vector<std::thread> holders;
  for (int holder = 0; holder < 4; ++holder) {
    holders.emplace_back([&, holder] {
      for (int turn = 0; turn < 300; ++turn) {
        // Even turns fight over one name; odd turns take a name of the thread's own, so that there
        // are other files to sweep.
        const bool shared = turn % 2 == 0;
        InstanceLock lock;
        const auto outcome = lock.Acquire(shared ? "Mesa" : "Libro " + std::to_string(holder));
        if (outcome == InstanceLock::Outcome::Failed) ++faults;
        if (!shared) continue;
        if (!Instance_Exists("Mesa")) ++faults;
        if (outcome == InstanceLock::Outcome::First) {
          // fetch_add gives the count before the addition, so anything but 0 means another thread
          // also thinks itself first.
          if (firstsHolding.fetch_add(1) != 0) ++faults;
          // The count drops while the lock is still held, as the lock goes at the end of the turn.
          // Later, the next first holder could find the old count and raise a false fault.
          --firstsHolding;
        }
      }
    });
  }
  for (std::thread& holder : holders) holder.join();
  EXPECT_EQ(faults, 0);
  EXPECT_TRUE(fs::is_empty(Runtime_Directory()));
}

// A sweep holds an unheld name's file for a moment before removing it; nobody asking about the
// name meanwhile may take that moment for a holder.
TEST(Instance, AnUnheldNameIsNeverFoundWhileOthersSweepIt) {
  // The path is built from the hashed name, so the file lies where Instance_Exists looks for
  // "Cerrada".
  const fs::path left = Runtime_Directory() / (Hashed_File_Name("Cerrada") + ".lock");
  const std::string address(ByteWriter().U32(1).U32(2).View());
  std::atomic<bool> done = false;
  std::atomic<int> found = 0;
  // The temporary lock is let go at the end of its statement, so every round acquires, sweeps and
  // releases.
  std::thread sweeper([&] {
    while (!done) InstanceLock().Acquire("Otra");
  });
  std::thread asker([&] {
    while (!done) found += Instance_Exists("Cerrada");
  });
  // The file closes at the end of each turn, which leaves it in place with an address in it but no
  // lock.
  for (int turn = 0; turn < 3000; ++turn) {
    File file;  // what a holder that was killed leaves
    if (!Failed(file.Open(left, O_RDWR | O_CREAT, 0600))) file.WriteAt(0, address);
  }
  done = true;
  sweeper.join();
  asker.join();
  EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace kiv
