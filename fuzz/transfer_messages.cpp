// What a node sends as a file, down to unpacking and placing it.

#include <cstdint>

#include "net/transfer/file_receiver.h"
#include "platform/bytes.h"
#include "qz/base/start_configuration.h"
#include "scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const test::InScratchDirectory directory;
  Start_Configuration().baseDirectory = Program_Path(fs::current_path());
  FileReceiver receiver([](const std::string&, const TransferProgress&, NodeCode) {});
  ByteReader input({reinterpret_cast<const char*>(data), size});
  for (uint32_t sequence = 0; input.Ok() && !input.AtEnd(); ++sequence) {
    const auto kind = static_cast<ChunkKind>(input.U8());
    const std::string_view bytes = input.Bytes(input.U8());
    // Most are made well-formed, so that the fuzzer gets past the header.
    receiver.Take(kind > ChunkKind::Cancelled
                      ? std::string(bytes)
                      : Encode_Transfer_Message({.chunk = TransferChunk{sequence, kind, bytes}}),
                  1);
  }
  receiver.CancelAll();
  return 0;
}
