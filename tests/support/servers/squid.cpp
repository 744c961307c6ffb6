/*
 * Runs a private Squid whose configuration depends on the kind of login a test wants. LoginRules
 * writes the user file or helper script and returns the matching lines, which the constructor puts
 * into the configuration before it starts the process. The constructor then waits for the port,
 * and the destructor asks the server to end in order and waits for that.
 */
#include "support/servers/squid.h"

#include <fmt/format.h>

#include <stdexcept>

namespace kiv::test {
namespace {

constexpr std::string_view kConfiguration = R"(
http_port 127.0.0.1:{port}
visible_hostname localhost
dns_nameservers 127.0.0.1
pid_filename none
netdb_filename none
pinger_enable off
cache deny all
cache_mem 0 MB
memory_cache_shared off
max_filedescriptors 1024
shutdown_lifetime 0 seconds
coredump_dir {folder}
cache_log {folder}/cache.log
logformat brief %rm %ru %>Hs %un
access_log stdio:{folder}/access.log brief
{rules}
)";

// Squid's own ntlm_fake_auth sends a challenge with a wild offset, which GSSAPI rightly refuses.
constexpr std::string_view kNtlmChecker = R"(
import base64, struct, sys
domain = "MESA".encode("utf-16le")
info = b"".join(struct.pack("<HH", kind, len(domain)) + domain for kind in (2, 1)) + bytes(4)
challenge = b"NTLMSSP\0" + struct.pack("<IHHII8s8xHHI", 2, len(domain), len(domain), 48, 0xE0898215,
                                       b"desafio!", len(info), len(info), 48 + len(domain))
for line in sys.stdin:
    if line.startswith("YR"):
        print("TT", base64.b64encode(challenge + domain + info).decode(), flush=True)
    else:
        answer = base64.b64decode(line.split()[1])
        size, _, offset = struct.unpack_from("<HHI", answer, 36)
        print("AF", answer[offset:offset + size].decode("utf-16le"), flush=True)
)";

}  // namespace

Squid::Squid(Login login) {
  // Started as root, it goes on as another user.
  fs::permissions(folder_.Path(), fs::perms::all);
  // Evaluating LoginRules also writes the files it names, so they exist before Squid starts its
  // helpers.
  Write_File(folder_ / "squid.conf", fmt::format(kConfiguration, fmt::arg("port", port_),
                                                 fmt::arg("folder", folder_.Path().string()),
                                                 fmt::arg("rules", LoginRules(login))));
  // The service name keeps its shared memory apart from that of other tests.
  process_.emplace(Command{
      .program = "/usr/sbin/squid",
      .arguments = {"-N", "-n", fmt::format("kivtest{}", port_), "-f", folder_ / "squid.conf"}});
  Wait_Until([&] { return Is_Listening(port_) || !process_->Handle().IsRunning(); });
  if (!Is_Listening(port_)) {
    throw std::runtime_error("squid: " + process_->Errors() + Read_File(folder_ / "cache.log"));
  }
}

// SIGKILL would leave its shared memory behind.
Squid::~Squid() {
  // With shutdown_lifetime at 0 seconds, Squid does not hold its exit back for clients that are
  // still connected.
  process_->Handle().Signal(SIGINT);
  process_->Finish();
}

std::string Squid::LoginRules(Login login) const {
  const fs::path users = folder_ / "users";
  std::string parameters;
  switch (login) {
    // No helper is needed here, so this skips the proxy_auth rules added at the end.
    case Login::None: return "http_access allow all";
    case Login::Basic: {
      const Outcome hashed = Run_Command({"openssl", {"passwd", "-apr1", kPassword}});
      // The output of openssl already ends its line, so no line break is added, unlike for Digest
      // below.
      Write_File(users, fmt::format("{}:{}", kUser, hashed.output));
      parameters = "auth_param basic program /usr/lib/squid/basic_ncsa_auth " + users.string();
      break;
    }
    case Login::Digest:
      // This helper is given the password in plain text, whereas the Basic one gets a hash.
      Write_File(users, fmt::format("{}:{}\n", kUser, kPassword));
      parameters =
          "auth_param digest realm mesa\n"
          "auth_param digest program /usr/lib/squid/digest_file_auth " +
          users.string();
      break;
    case Login::Ntlm:
      // The script answers YR with a fixed challenge. From the reply it takes the user name, using
      // the length and offset found at byte 36, and reports that name as logged in.
      Write_File(folder_ / "ntlm.py", kNtlmChecker);
      parameters = "auth_param ntlm program /usr/bin/python3 " + (folder_ / "ntlm.py").string();
      break;
  }
  // Squid stops at the first http_access line that matches: a logged-in user meets "allow known",
  // and "deny all" catches the rest.
  return parameters +
         "\nacl known proxy_auth REQUIRED\nhttp_access allow known\nhttp_access deny all";
}

}  // namespace kiv::test
