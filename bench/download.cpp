// 200 MB from nginx on loopback by "BAJAR", against curl. The program's memory must not grow with
// the file.
#include <fmt/format.h>
#include <sys/resource.h>

#include "builder/transfers.h"
#include "support/figure.h"
#include "support/programs/run.h"
#include "support/servers/nginx.h"

namespace {

using namespace kiv;
using namespace kiv::builder;
using namespace kiv::bench;

// Times a program that downloads a large file from a local server, then curl fetching the same
// file to the same path. Both go through one wrapper that checks the size of the copy and deletes
// it, and the memory of the finished child processes is checked last.
constexpr size_t kFileSize = 200'000'000;
constexpr long kMostKilobytes = 100'000;
constexpr double kLimit = 1.5;

}  // namespace

int main() {
  const test::PrivateUser user;
  const test::Nginx server;
  test::Write_File(server / "mta/x/big", "");
  // Extending the empty file sets its size without writing 200 MB of data.
  fs::resize_file(server / "mta/x/big", kFileSize);
  const std::string address = fmt::format("127.0.0.1:{}", server.Port());

  ProgramBuilder program;
  program.Header().networkFlags = kDirectNode;
  const MessageHandle event = Transfer_Event_Message(program);
  On_Arrival(program, event,
             [&](Code& code) { code.If(event["evento"] != 52, [&] { code.Finish(); }); });
  program.Start([&](Code& code) {
    Connect(code,
            {.node = "WEB1", .address = address, .type = "HTTP", .via = "DC", .directory = "mta"});
    Download(code, "big", "x");
    Serve(code);
  });

  test::Installation installation;
  const fs::path copy = installation / "big";
  const auto checked = [&](Work download) -> Work {
    return [=] {
      download();
      Require(fs::file_size(copy) == kFileSize, "the whole file");
      // Without this, a later download that wrote nothing would pass the size check on the old
      // copy.
      fs::remove(copy);
    };
  };
  const Command curl{
      "curl", {"-s", "--noproxy", "*", "-o", copy, fmt::format("http://{}/mta/x/big", address)}};
  const double ratio =
      Ratio(checked([&] { installation.Run(program); }), checked([&] { test::Run_Command(curl); }));

  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  // On Linux this is the peak of the largest child waited for, in kilobytes, so the bound covers
  // curl as well.
  Require(children.ru_maxrss < kMostKilobytes, "memory far below the file's size");
  return Report("download", ratio, kLimit);
}
