// The certificates that the process presents and trusts. Any thread may call. The settings are
// listed in docs/protocol.md.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ssl_ctx_st;

namespace kiv {

enum class TlsSetupResult { Ready = 0, NoLibrary = 1, NoCertificate = 3, NoAuthority = 4 };

// Loads what the settings name, once. A failure is logged, keeps nothing, and may be tried again.
TlsSetupResult Tls_Client_Setup();
void Tls_Release();

// PEM texts, so that other libraries can take them as they are.
struct TlsCredentials {
  std::string certificateChain;  // empty when no certificate is named
  std::string privateKey;
  // A server's chain must end here. When empty it must end in the system's store, and the
  // certificate must bear the host's name.
  std::string authority;
  std::shared_ptr<ssl_ctx_st> context;  // made of the above
};

// Sets up first when needed; null when that fails.
std::shared_ptr<const TlsCredentials> Tls_Client_Certificate();

// In Windows-1252. The dates are local, as "dd/mm/yyyy".
struct CertificateSummary {
  std::string subject;
  std::string friendlyName;
  std::string issuer;
  std::string validFrom;
  std::string validTo;
};

// The first certificate of each file in the user's store; none when its folder cannot be read.
std::optional<std::vector<CertificateSummary>> Personal_Certificates();

// Logs the text and the library's last error behind "SSL:", whether logging is on or not.
void Tls_Log_Error(std::string_view text);

}  // namespace kiv
