// Files between nodes. The test is the server, which passes packets from one program to another.
#include "agent_fixture.h"
#include "net/transfer/file_receiver.h"
#include "qz/base/start_configuration.h"

namespace kiv::builder {
namespace {

TEST(TransferQueue, AFileArrivesUnpackedAndLeavesNothingBehind) {
  RelayedNode sender("0001", 1, [](Code& code) {
    Upload(code, "cierre.bin", {.target = "entrada", .node = "0002", .speed = 4000});
  });
  RelayedNode receiver("0002", 1);
  Write_File(sender.installation / "cierre.bin", Noise(50'000));
  EXPECT_THAT(Relay(sender, receiver), ElementsAre("60", "61"));
  // Noise has to give the same bytes on both calls for this to hold. EXPECT_TRUE on the comparison
  // keeps 50,000 bytes of binary out of a failure message.
  EXPECT_TRUE(Read_File(receiver.installation / "entrada/cierre.bin") == Noise(50'000));
  EXPECT_TRUE(fs::exists(sender.installation / "cierre.bin"));
  // fs::is_empty throws when the folder is missing, so both nodes must still have their tmp
  // folder, with nothing left in it.
  EXPECT_TRUE(fs::is_empty(sender.base / "datos/hoy/tmp"));
  EXPECT_TRUE(fs::is_empty(receiver.base / "datos/hoy/tmp"));
}

TEST(TransferQueue, AFolderReplacesTheOneNamedForItAndItsParent) {
  RelayedNode sender("0001", 1, [](Code& code) {
    // The folder lands under its parent's name joined to its own: datos\ayer arrives as
    // copias/datos_ayer.
    Upload(code, "..\\datos\\ayer", {.target = "..\\copias", .node = "0002"});
  });
  RelayedNode receiver("0002", 1);
  Write_File(sender.base / "datos/ayer/sub/a.dat", "uno");
  // A file the sender lacks, so that a merge into the old folder would show: viejo must be gone
  // afterwards.
  Write_File(receiver.base / "copias/datos_ayer/viejo", "");
  EXPECT_THAT(Relay(sender, receiver), ElementsAre("60", "61"));
  EXPECT_EQ(Read_File(receiver.base / "copias/datos_ayer/sub/a.dat"), "uno");
  EXPECT_FALSE(fs::exists(receiver.base / "copias/datos_ayer/viejo"));
}

TEST(TransferQueue, ANewFileCancelsTheLastAndOneThatCannotBePackedFails) {
  RelayedNode sender("0001", 2, [](Code& code) {
    Upload(code, "grande", {.node = "0002", .speed = 8});
    // No file named falta is ever written, so this upload fails, while asking for it cancels
    // grande: one 112 for each.
    Upload(code, "falta", {.node = "0002"});
  });
  // Large for so low a speed, so that grande is still under way when the next upload is asked for.
  Write_File(sender.installation / "grande", Noise(1'000'000));
  sender.Start();
  while (sender.link->ReceivePacket()) continue;
  sender.link->Close();
  EXPECT_THAT(sender.running->Finish().printed, ElementsAre("112", "112"));
}

class Receiving : public testing::Test {
 protected:
  // The members are built before this body runs, so the receiver exists before the base directory
  // is set and cannot read it in its constructor.
  Receiving() { Start_Configuration().baseDirectory = Program_Path(base); }

  void Send(uint32_t sequence, ChunkKind kind, std::string_view data = {}) {
    receiver.Take(Encode_Transfer_Message({.chunk = TransferChunk{sequence, kind, data}}),
                  Node_Code_From_Text("0001"));
  }
  // Gives the first state reported, not the last, so an earlier report of another kind would show.
  // At least one must come, since front() on an empty vector is undefined.
  TransferState SendWhole(const TransferItem& item) {
    states.clear();
    Send(0, ChunkKind::Item, Item_Text(item));
    Send(1, ChunkKind::Data, "datos");
    Send(2, ChunkKind::End);
    return states.front();
  }

  const fs::path base = fs::current_path() / "base";
  // Declared before the receiver, whose callback appends to it, so that it is destroyed after it.
  std::vector<TransferState> states;
  FileReceiver receiver{[this](const std::string&, const TransferProgress& progress, NodeCode) {
    states.push_back(progress.state);
  }};
};

TEST_F(Receiving, WhatIsNotUnpackedIsMovedAloneToItsFolder) {
  Write_File(base / "datos/hoy/tmp/ajeno", "");
  EXPECT_EQ(SendWhole({.name = "a.txt", .folder = "base/x"}), TransferState::Finished);
  EXPECT_EQ(SendWhole({.name = "b", .folder = "base/x", .compress = true}),
            TransferState::Finished);
  // A folder is named from the end of its source path, not from its name: C:\p\f gives p_f.zip,
  // and "c" is unused.
  EXPECT_EQ(SendWhole({.name = "c",
                       .folder = "base/x",
                       .compress = true,
                       .source = R"(C:\p\f)",
                       .isDirectory = true}),
            TransferState::Finished);
  for (const char* name : {"a.txt", "b.zip", "p_f.zip"})
    EXPECT_EQ(Read_File(base / "x" / name), "datos") << name;
  EXPECT_TRUE(fs::exists(base / "datos/hoy/tmp/ajeno"));
}

TEST_F(Receiving, NothingIsWrittenOutsideTheBase) {
  fs::create_directories(base / "x");
  fs::create_directory_symlink("..", base / "enlace");
  // The first three would all land at "a" beside the base, as enlace leads to its parent; the
  // others have no usable file name.
  const TransferItem items[] = {
      {.name = "../../a", .folder = "base/x"},
      {.name = "a", .folder = "base/.."},
      {.name = "a", .folder = "base/enlace"},
      {.name = "*", .folder = "base/x"},
      {.name = "", .folder = "base/x"},
      {.name = "a", .folder = "base/x", .compress = true, .source = "p/*", .isDirectory = true}};
  for (const TransferItem& item : items)
    EXPECT_EQ(SendWhole(item), TransferState::Failed) << Item_Text(item);
  EXPECT_FALSE(fs::exists("a"));
  EXPECT_TRUE(fs::is_empty(base / "x"));
}

// A file ends once: the chunks that follow the gap are not each another failure.
TEST_F(Receiving, AMissingChunkCancelsAndTheRestOfTheFileIsDropped) {
  Send(0, ChunkKind::Item, Item_Text({.name = "a", .folder = "base"}));
  Send(1, ChunkKind::Data, "uno");
  // Unreadable text stands in place of chunk 2, so the numbers run 0, 1, 3, 4, 5.
  receiver.Take("0roto", Node_Code_From_Text("0001"));
  Send(3, ChunkKind::Data, "tres");
  Send(4, ChunkKind::Data, "cuatro");
  Send(5, ChunkKind::End, "");
  EXPECT_THAT(states, ElementsAre(TransferState::Cancelled));
  EXPECT_TRUE(fs::is_empty(base / "datos/hoy/tmp"));
}

}  // namespace
}  // namespace kiv::builder
