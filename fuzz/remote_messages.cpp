// No remote-file message, page request or filter changes the file that it is served from.
#include <cstdlib>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "net/remote/install.h"
#include "net/remote/remote_cursor.h"
#include "net/remote/remote_routes.h"
#include "net/remote/remote_service.h"
#include "qz/interpreter/errors.h"

namespace kiv::builder {
namespace {

// Serves a small table and sends it messages built from the input until none is left. The table
// "origen" holds three records and carries the shared code that the built messages are addressed
// to, while "copia" is opened as a remote cursor in loopback. At the end "origen" must still have
// its three records and exactly one open reference, the one taken here. RF_Shutdown then closes
// the round before the next input.
constexpr uint16_t kSharedCode = 21;

// Random bytes would seldom get past the addresses, so most messages are given good ones.
std::string Next_Body(ByteReader& input) {
  enum Form { Anything, AnyData, AnyFilter, FormCount };
  const int form = input.U8() % FormCount;
  if (form == Anything) return std::string(input.Bytes(input.U8()));

  // The fields are read from the input in the order written here, so moving one changes what an
  // existing corpus entry means. The key takes one of three neighbouring numbers although the
  // table has a single key, so missing keys are asked for too.
  RemoteFileMessage message{.code = form == AnyFilter ? RemoteCode::Page : RemoteCode{input.U8()},
                            .address = {.file = 2, .sharedCode = kSharedCode, .view = 1},
                            .openCounter = input.U32(),
                            .result = RemoteFileMessage::kProtocolMark,
                            .selection = {.key = static_cast<ViewNumber>(kKeyBase + input.U8() % 3),
                                          .start = Comparison{input.U8()},
                                          .options = input.U8()},
                            .data = std::string(input.Bytes(input.U8()))};
  // The bytes read as data become the filter of a well-formed page request, which brings them as
  // far as the filter's own reader.
  if (form == AnyFilter)
    message.data = RemotePageData{.first = 1, .count = 2, .filter = message.data}.Bytes();
  // RF_Receive gets the body without its first three bytes; the raw form above stands for that
  // same remainder.
  return message.Body().substr(3);
}

void Fuzz(ByteReader input) {
  ProgramBuilder program;
  const Items fields{Text("a", 4), Decimal("b", 3, 2), Int16("c")};
  const FileHandle source = program.MemoryFile("origen", fields, Key("a"));
  const FileHandle copy = program.MemoryFile("copia", fields, Key("a"));
  source.Storage().fileCode = kSharedCode;
  const test::DeclaredFiles declared({source, copy});
  const test::Records served(source);
  const test::Texts records{"dos", "tres", "uno"};
  served.Open();
  served.Fill(records);
  RemoteCursor::Open({.view = copy.Ref(), .loopback = true});

  while (!input.AtEnd()) RF_Receive(Next_Body(input), kOwnPostSender, false);
  if (served.All() != records || Open_Count(served.file, served.view) != 1) std::abort();
  RF_Shutdown();
}

}  // namespace
}  // namespace kiv::builder

// The fuzzer calls this once, before the first input, so what is installed here serves every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kiv::Install_Memory_Files();
  kiv::Install_Remote_Records();
  kiv::Suspend_Runtime_Errors();  // there is no file of error texts
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::builder::Fuzz(kiv::ByteReader({reinterpret_cast<const char*>(data), size}));
  return 0;
}
