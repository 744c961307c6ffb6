/*
 * Writes an nginx configuration into a temporary folder, starts the server on it and waits until
 * its port opens. The constructor builds the text from the port, the optional certificate and the
 * caller's rules. An index.html is in place before the start.
 */
#include "support/servers/nginx.h"

#include <fmt/format.h>

#include <stdexcept>

namespace kiv::test {
namespace {

// Doubled braces come out of fmt::format as single ones.
constexpr std::string_view kConfiguration = R"(
daemon off;
master_process off;
pid nginx.pid;
events {{}}
http {{
  log_format brief '$request_method $uri $status $http_range $remote_user';
  access_log access.log brief;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;
  sendfile on;
  server {{
    listen 127.0.0.1:{} {};
    root root;
    dav_methods PUT;
    create_full_put_path on;
    client_max_body_size 0;
    {}
  }}
}}
)";

}  // namespace

Nginx::Nginx(const std::optional<IssuedCertificate>& certificate, std::string_view rules) {
  // This lands after the port in the listen line, and the template adds the last semicolon: "ssl;
  // ssl_certificate a; ssl_certificate_key b" plus ";".
  const std::string tls =
      certificate ? fmt::format("ssl; ssl_certificate {}; ssl_certificate_key {}",
                                certificate->certificate.native(), certificate->key.native())
                  : "";
  Write_File(*this / "index.html", "kiv");
  Write_File(folder_ / "nginx.conf", fmt::format(kConfiguration, port_, tls, rules));
  process_.emplace(
      Command{.program = "/usr/sbin/nginx",
              .arguments = {"-p", folder_.Path(), "-c", "nginx.conf", "-e", "stderr"}});
  Wait_Until([&] { return Is_Listening(port_) || !process_->Handle().IsRunning(); });
  if (!Is_Listening(port_)) throw std::runtime_error("nginx: " + process_->Errors());
}

}  // namespace kiv::test
