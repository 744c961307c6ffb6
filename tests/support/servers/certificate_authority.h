// A certificate authority for one test, run by the openssl program. Failures throw.
#pragma once

#include <string>

#include "support/scratch.h"

namespace kiv::test {

struct IssuedCertificate {
  fs::path certificate;  // PEM
  fs::path key;          // PEM
  fs::path pfx;          // both, under kPfxPassword
};

class CertificateAuthority {
 public:
  static constexpr const char* kPfxPassword = "clave-pfx";

  explicit CertificateAuthority(const std::string& name = "Test authority");

  fs::path Certificate() const { return folder_ / "authority.pem"; }

  // For servers and clients. A negative number of days gives one that has expired.
  IssuedCertificate Issue(const std::string& commonName,
                          const std::string& alternativeNames = "DNS:localhost,IP:127.0.0.1",
                          int days = 2);

 private:
  TempDirectory folder_;
};

}  // namespace kiv::test
