// Two programs that save the image of one persistent memory file through two FUSE mounts of its
// folder, which do not keep each other's locks: bindfs, as it mounts without lock forwarding, and
// with it, where locks are kept as those of the mount's daemon. Whatever a program was told it
// saved is in the image, and a save that cannot take its turn says why and keeps its records
// aside.
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "faults/image_saves/image_programs.h"
#include "platform/bytes.h"
#include "support/damaged_files/damaged_files.h"

namespace kiv::builder {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr std::string_view kRefusal = "does not carry locks between them";
constexpr int kAdded = 300;
constexpr int kRounds = 8;
constexpr auto kRoundsTime = std::chrono::seconds(60);

bool Is_Mounted(const fs::path& folder) {
  const std::string mounts = test::Read_File("/proc/self/mounts");
  return mounts.find(" " + fs::absolute(folder).string() + " fuse") != std::string::npos;
}

// A program of `installation` over the persistent file `name`, which adds its accounts, held by
// `holder`, and stops until it is sent SIGCONT before it closes the file, or where `disk` says; it
// has ended when its open was refused.
std::unique_ptr<test::RunningProgram> Start_Adding(
    test::Installation& installation, const std::string& name, int base, std::string_view holder,
    const std::vector<std::string>& disk = test::Stopped_At_Open("pausa")) {
  ProgramBuilder program{std::string(holder)};
  const FileHandle file = program.MemoryFile(
      name, {Int32("cuenta"), Decimal("saldo", 12, 2), Text("titular", 30)}, Key("cuenta"));
  file.Storage().attributes |= StorageDef::kPersistent;
  const FileHandle pause = program.SequentialFile("pausa", {Text("nada", 4)});
  const Expr account = program.Variable(Int32("cuenta_n"));
  const Expr last = Builtin(Fn::TextoUltimoError, {});
  program.Start([&](Code& code) {
    code.Open(file);
    code.For(account, base + 1, base + kAdded, [&] { code.Write(file, {account, 1, holder}); });
    code.Open(pause);
    code.Close(file, [&] { code.Print(Join({"CLOSE FAILED: ", last})); });
    code.Print("closed");
  });
  auto running = installation.Start(program, {.environment = disk});
  Stopped(*running);  // or ended, refused at its open
  return running;
}

// The records of an image that `holder` holds.
int Held_By(std::string_view image, std::string_view holder) {
  constexpr size_t kHeader = 24;
  constexpr size_t kEntryHead = 28;
  constexpr size_t kHolderLength = 30;  // the record's last field
  ByteReader reader(image);
  const uint32_t entries = reader.Seek(4).U32();
  const uint32_t length = reader.U32();
  int count = 0;
  for (uint32_t entry = 0; entry < entries; ++entry) {
    const size_t end = kHeader + (entry + 1) * (kEntryHead + length);
    if (end > image.size()) break;
    std::string_view held = image.substr(end - kHolderLength, kHolderLength);
    held = held.substr(0, held.find('\0'));
    count += held == holder;
  }
  return count;
}

struct Mounts {
  std::string_view name;
  std::vector<std::string> options;
};

void PrintTo(const Mounts& mounts, std::ostream* out) { *out << mounts.name; }

const Mounts kMounts[] = {
    {"WithoutLockForwarding", {}},
    {"WithLockForwarding", {"--multithreaded", "--enable-lock-forwarding"}},
};

// The folder of images of two installations is one folder of the disk, through a mount each.
class ImageShares : public testing::TestWithParam<Mounts> {
 protected:
  void SetUp() override {
    fs::create_directory(Disk());
    for (test::Installation* installation : {&one, &two}) {
      const fs::path mount = *installation / kFolder;
      fs::create_directory(mount);
      std::vector<std::string> arguments = GetParam().options;
      arguments.push_back(Disk().string());
      arguments.push_back(mount.string());
      const test::Outcome made =
          test::Run_Command({.program = "bindfs", .arguments = std::move(arguments)});
      ASSERT_EQ(made.exitCode, 0) << made.errors;
      ASSERT_TRUE(test::Wait_Until([&] { return Is_Mounted(mount); })) << mount;
      mounted_.push_back(mount);
    }
  }

  void TearDown() override {
    for (const fs::path& mount : mounted_) umount2(mount.c_str(), MNT_DETACH);
  }

  fs::path Disk() const { return one / "disco"; }

  test::Installation one;
  test::Installation two;

 private:
  std::vector<fs::path> mounted_;
};

// Both programs have the file open at once, each through its mount, and close it at the same
// moment, over many rounds: each is told its close went well only where its records are in the
// image, and one that is refused, at its open or its save, says why.
TEST_P(ImageShares, ProgramsThatHoldTheImageAtOnceLoseNothingToldSaved) {
  const auto until = std::chrono::steady_clock::now() + kRoundsTime;
  for (int round = 1; round <= kRounds && std::chrono::steady_clock::now() < until; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    // A name that the mounts have not met: they keep what they have seen of one for a while.
    const std::string name = fmt::format("saldos{}", round);
    const auto first = Start_Adding(one, name, 0, "uno");
    const auto second = Start_Adding(two, name, kAdded, "dos");
    kill(first->Handle().Id(), SIGCONT);
    kill(second->Handle().Id(), SIGCONT);
    const test::RunResult results[] = {first->Finish(), second->Finish()};

    const std::string image = test::Read_File(Disk() / name);
    const std::vector<fs::path> copies = test::Kept_Copies(Disk(), name);
    for (const auto& [holder, result] : {std::pair("uno", &results[0]), {"dos", &results[1]}}) {
      SCOPED_TRACE(holder);
      if (result->printed == std::vector<std::string>{"closed"}) {
        EXPECT_EQ(Held_By(image, holder), kAdded) << result->log;
        continue;
      }
      EXPECT_THAT(result->log, HasSubstr(kRefusal));
      if (result->printed.empty()) {
        // Refused at its open: it added nothing.
        EXPECT_THAT(result->loggedErrors, Contains(HasSubstr(fmt::format("{}, 32]", name))));
        continue;
      }
      EXPECT_THAT(result->printed,
                  ElementsAre(AllOf(HasSubstr("CLOSE FAILED: "),
                                    HasSubstr(fmt::format("closed [{}, 32]", name))),
                              "closed"))
          << result->log;
      int kept = 0;
      for (const fs::path& copy : copies) kept += Held_By(test::Read_File(copy), holder);
      EXPECT_EQ(kept, kAdded) << "the refused save's records are not kept aside";
    }
    // The image counts what it holds.
    EXPECT_EQ(ByteReader(image).Seek(4).U32(), Held_By(image, "uno") + Held_By(image, "dos"));
    for (const fs::directory_entry& entry : fs::directory_iterator(Disk()))
      EXPECT_EQ(entry.path().filename().string().find(".held-"), std::string::npos) << entry.path();
  }
}

// A number that no process has here, as that of a process of another machine means nothing here.
pid_t Ended_Process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A program of another machine starts while the first writes its image, and sweeps what killed
// programs left: the number in the new image's name means nothing there, yet it leaves the new
// image, which the writer holds by a lock that crosses or beside a fresh mark of its machine, and
// the save goes on.
TEST_P(ImageShares, AProgramThatStartsMeanwhileLeavesTheImageBeingWritten) {
  const auto saving =
      Start_Adding(one, "saldos", 0, "uno",
                   test::Joined(test::On_Host("otra-caja"), test::Stopped_After_Sync(".tmp")));
  ASSERT_TRUE(Stopped(*saving)) << saving->Log();
  fs::path written;
  for (const fs::directory_entry& entry : fs::directory_iterator(Disk())) {
    if (entry.path().extension() == ".tmp") written = entry.path();
  }
  ASSERT_FALSE(written.empty());
  const fs::path seen = Disk() / fmt::format(".kiv-{}-1.tmp", Ended_Process());
  fs::rename(written, seen);

  ProgramBuilder starting("iniciar");
  starting.Start([](Code& code) { code.Print("hola"); });
  const test::RunResult started = two.Run(starting);
  EXPECT_THAT(started.printed, ElementsAre("hola")) << started.log;
  EXPECT_TRUE(fs::exists(seen)) << "the other machine's sweep removed the image being written";

  std::error_code gone;
  fs::rename(seen, written, gone);
  kill(saving->Handle().Id(), SIGCONT);
  const test::RunResult closed = saving->Finish();
  EXPECT_THAT(closed.printed, ElementsAre("closed")) << closed.log;
  EXPECT_EQ(Held_By(test::Read_File(Disk() / "saldos"), "uno"), kAdded);
}

INSTANTIATE_TEST_SUITE_P(Bindfs, ImageShares, testing::ValuesIn(kMounts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::builder
