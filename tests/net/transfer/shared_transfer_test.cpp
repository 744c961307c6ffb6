// Another user who may write the data folder leaves something where a file from another node is
// received or unpacked: a link to a file or a folder of this user's, or a named pipe. The receiver
// writes through none of them, waits on none, and says why the file failed.
#include <sys/stat.h>

#include "agent_fixture.h"
#include "net/transport/node_code.h"
#include "support/failing_files/failing_files.h"

namespace kiv::builder {
namespace {

constexpr std::string_view kOwnBytes = "lo que el usuario guarda en su archivo\n";
constexpr std::string_view kNotItsOwn = "is not a file of its own";

// Where the receiver takes what a node sends it, under the name of the file and of its sender.
std::string Arriving_Name(std::string_view name, std::string_view sender) {
  return fmt::format("{}{}.zip", name, static_cast<int32_t>(Node_Code_From_Text(sender)));
}

TEST(SharedTransfers, AFileIsNeverReceivedThroughWhatStandsAtItsArrivingName) {
  enum class Left { Link, DanglingLink, Pipe };
  for (const Left left : {Left::Link, Left::DanglingLink, Left::Pipe}) {
    const char* state = left == Left::Link           ? "a link to a file of the user's"
                        : left == Left::DanglingLink ? "a link that leads nowhere"
                                                     : "a named pipe";
    RelayedNode sender("0001", 1, [](Code& code) {
      Upload(code, "cierre.bin", {.target = "entrada", .node = "0002", .speed = 4000});
    });
    RelayedNode receiver("0002", 1);
    Write_File(sender.installation / "cierre.bin", Noise(50'000));
    const fs::path own = receiver.base / "mio.txt";
    const fs::path arriving = receiver.Arrivals() / Arriving_Name("cierre.bin", "0001");
    fs::create_directories(receiver.Arrivals());
    if (left == Left::Pipe) {
      ASSERT_EQ(mkfifo(arriving.c_str(), 0666), 0);
    } else {
      if (left == Left::Link) Write_File(own, kOwnBytes);
      fs::create_symlink(own, arriving);
    }

    EXPECT_THAT(Relay(sender, receiver), ElementsAre("60", "106")) << state;
    if (left == Left::Link) {
      EXPECT_TRUE(Read_File(own) == kOwnBytes) << state << ": the user's file was written";
    } else {
      EXPECT_FALSE(fs::exists(own)) << state;
    }
    EXPECT_FALSE(fs::exists(receiver.installation / "entrada/cierre.bin")) << state;
    struct stat status {};
    EXPECT_TRUE(lstat(arriving.c_str(), &status) == 0 &&
                (left == Left::Pipe ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode)))
        << state << ": what was there is left";
    EXPECT_THAT(receiver.last.log,
                HasSubstr(Arriving_Name("cierre.bin", "0001") + " " + std::string(kNotItsOwn)))
        << state;
  }
}

// A folder is unpacked beside its archive before it is put in place. Where the folder for that
// cannot be made anew, as where another user's link stands at its name in a folder with the sticky
// bit, the receiver unpacks nothing through it, and the user's own folder is left as it was.
TEST(SharedTransfers, AFolderIsNeverUnpackedThroughALinkThatCannotBeRemoved) {
  RelayedNode sender("0001", 1, [](Code& code) {
    Upload(code, "..\\datos\\ayer", {.target = "..\\copias", .node = "0002"});
  });
  RelayedNode receiver("0002", 1);
  Write_File(sender.base / "datos/ayer/sub/a.dat", "uno");
  const fs::path own = receiver.base / "propia/datos/ayer/sub/a.dat";
  Write_File(own, kOwnBytes);
  const std::string unpacking = Arriving_Name("ayer", "0001") + ".d";
  fs::create_directories(receiver.Arrivals());
  fs::create_directory_symlink(receiver.base / "propia", receiver.Arrivals() / unpacking);

  EXPECT_THAT(Relay(sender, receiver, test::Removal_Failing_Once(unpacking)),
              ElementsAre("60", "106"));
  EXPECT_EQ(Read_File(own), kOwnBytes);
  EXPECT_FALSE(fs::exists(receiver.base / "copias/datos_ayer"));
  EXPECT_TRUE(fs::is_symlink(receiver.Arrivals() / unpacking));
  EXPECT_THAT(receiver.last.log, HasSubstr(unpacking));
}

// The sender packs a file into the transfer directory, or sends the one that the program put there.
// A named pipe that another user left at that name, and that this user cannot remove, as in a
// folder with the sticky bit, would stop every file that the program sends for good: it fails the
// file and stays where it is.
TEST(SharedTransfers, ASenderWaitsOnNoPipeInTheTransferDirectory) {
  const struct {
    const char* name;
    const char* pipe;  // where the sender packs or reads it
    bool named;        // the sender reads it itself, and says why; the packer only fails
  } cases[] = {{"cierre.bin", "cierre.bin.zip", false}, {"cierre.zip", "cierre.zip", true}};
  for (const auto& [name, pipe, named] : cases) {
    RelayedNode sender("0001", 1, [&](Code& code) {
      Upload(code, name, {.target = "entrada", .node = "0002", .speed = 4000});
    });
    Write_File(sender.installation / name, Noise(50'000));
    fs::create_directories(sender.Arrivals());
    ASSERT_EQ(mkfifo((sender.Arrivals() / pipe).c_str(), 0666), 0);
    sender.Start(test::Removal_Failing_Once(pipe));
    while (sender.link->ReceivePacket()) continue;
    sender.link->Close();
    const test::RunResult result = sender.running->Finish();

    EXPECT_THAT(result.printed, ElementsAre("112")) << name;
    if (named) {
      EXPECT_THAT(result.log, HasSubstr(std::string(pipe) + " is not a file")) << name;
    }
    struct stat status {};
    EXPECT_TRUE(lstat((sender.Arrivals() / pipe).c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
        << name;
  }
}

}  // namespace
}  // namespace kiv::builder
