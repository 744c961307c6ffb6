// Any events from a master and a terminal leave a server's table open, with all its indexes whole.
#include <cstdlib>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "db/support/table_wire.h"
#include "scratch_directory.h"

namespace kiv::builder {
namespace {

// Opens a published table on a server node and hands it events cut from the input, as if sent by
// the master or by the terminal. The first byte settles whether the table is persistent, how it is
// opened and how its two first records are written. After each step the table must still be there,
// with as many entries in its index as it has records.
void Fuzz(ByteReader input) {
  const test::InScratchDirectory scratch;
  Install_Memory_Files();
  ProgramBuilder program;
  const FileHandle file = program.MemoryFile("tabla", {Text("a", 1), Text("b", 1), Text("c", 2)},
                                             Key("a"), Key("b").Alias());
  const uint8_t options = input.U8();
  file.Storage().attributes = StorageDef::kPublished | (options & StorageDef::kPersistent);
  file.Storage().fixedLength = 3;
  const test::DeclaredFiles declared({file});

  test::TableWire wire;
  test::WireNode master(wire, "ME00", 0);
  test::WireNode server(wire, "SRV1", file.Number(), &master);
  test::WireNode terminal(wire, "0001", 0, &server);
  server.Open((options & 1) != 0);
  test::Records(file).Write({"x", "y"}, options & kWriteLocally);

  while (!input.AtEnd()) {
    // The top bit picks the sender and the other seven give the length: 0x85 is five bytes from
    // the master, 0x05 five from the terminal.
    const uint8_t head = input.U8();
    const TableNode sender = (head & 0x80) != 0 ? master.OwnCode() : terminal.OwnCode();
    if (const auto event = TableEvent::From(input.Bytes(head & 0x7F))) {
      server.Table()->OnEvent(*event, sender);
    } else {
      // Bytes that form no event are put to use as well: the sender loses its subscriptions.
      server.Table()->DropNodeSubscriptions(sender);
    }
    // Fetched anew after each step, so that an event that closed the table is noticed.
    const std::shared_ptr<FileMem> table = Memory_Table_Of(*Get_File(file.Number()));
    if (!table || table->Index(1)->PrefixRange({}).size() != table->RecordCount()) std::abort();
    const MemIndex* subscribed = table->FindSubscriptionIndex(2);
    // Having no subscription index is fine; one that exists must cover every record.
    if (subscribed && subscribed->PrefixRange({}).size() != table->RecordCount()) std::abort();
  }
}

}  // namespace
}  // namespace kiv::builder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::builder::Fuzz(kiv::ByteReader({reinterpret_cast<const char*>(data), size}));
  return 0;
}
