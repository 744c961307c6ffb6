/*
 * Runs a private cupsd with its state, spool and logs in one temporary folder. The constructor
 * fills three configuration templates, starts the daemon and waits for its port. Setting then
 * points a client at that port, and Documents reads what the jobs left in the spool.
 */
#include "support/servers/cups.h"

#include <fmt/format.h>

#include <stdexcept>

namespace kiv::test {
namespace {

constexpr std::string_view kScheduler = R"(
Listen 127.0.0.1:{}
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

constexpr std::string_view kFiles = R"(
ServerRoot {0}
StateDir {0}/state
CacheDir {0}/cache
RequestRoot {0}/spool
TempDir {0}/spool/tmp
ErrorLog {0}/error.log
AccessLog {0}/access.log
PageLog {0}/page.log
Printcap {0}/printcap
FileDevice Yes
)";

constexpr std::string_view kPrinters = R"(
<DefaultPrinter {}>
DeviceURI file:///dev/null
State Stopped
Accepting Yes
</DefaultPrinter>
)";

}  // namespace

CupsServer::CupsServer() {
  // Execute without read lets another user pass through the folder to a known path but not list
  // it.
  fs::permissions(folder_.Path(), fs::perms::others_exec, fs::perm_options::add);
  for (const char* folder : {"state", "cache", "spool/tmp"})
    fs::create_directories(folder_ / folder);
  Write_File(folder_ / "cupsd.conf", fmt::format(kScheduler, port_));
  Write_File(folder_ / "cups-files.conf", fmt::format(kFiles, folder_.Path().string()));
  Write_File(folder_ / "printers.conf", fmt::format(kPrinters, kQueue));
  // -f keeps cupsd in the foreground, so process_ stands for the server itself.
  process_.emplace(Command{
      .program = "/usr/sbin/cupsd",
      .arguments = {"-f", "-c", folder_ / "cupsd.conf", "-s", folder_ / "cups-files.conf"}});
  // An early exit ends the wait too, so the port is asked once more below.
  Wait_Until([&] { return Is_Listening(port_) || !process_->Handle().IsRunning(); });
  if (!Is_Listening(port_)) {
    throw std::runtime_error("cupsd: " + process_->Errors() + Read_File(folder_ / "error.log"));
  }
}

std::string CupsServer::Setting() const { return fmt::format("CUPS_SERVER=127.0.0.1:{}", port_); }

std::vector<std::string> CupsServer::Documents() const {
  std::vector<std::string> documents;
  // Job 12 is looked for as spool/d00012-001. The first missing number ends the list.
  for (int job = 1;; ++job) {
    const fs::path document = folder_ / fmt::format("spool/d{:05}-001", job);
    if (!fs::exists(document)) return documents;
    documents.push_back(Read_File(document));
  }
}

}  // namespace kiv::test
