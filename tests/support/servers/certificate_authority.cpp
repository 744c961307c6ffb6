/*
 * Makes certificates by running openssl on files in the authority's own temporary folder. The
 * constructor makes a key and a self-signed certificate, and Issue signs with them. The files that
 * Issue returns lie in that folder too, so they last only as long as the authority.
 */
#include "support/servers/certificate_authority.h"

#include <stdexcept>

#include "support/children.h"

namespace kiv::test {
namespace {

void Run_Openssl(std::vector<std::string> arguments) {
  const Outcome outcome = Run_Command({.program = "openssl", .arguments = std::move(arguments)});
  if (outcome.exitCode != 0) throw std::runtime_error("openssl: " + outcome.errors);
}

// Elliptic keys are made at once, whatever the load.
void Make_Key(const fs::path& file) {
  Run_Openssl({"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", file});
}

}  // namespace

CertificateAuthority::CertificateAuthority(const std::string& name) {
  Make_Key(folder_ / "authority.key");
  Run_Openssl({"req", "-x509", "-new", "-days", "2", "-subj", "/CN=" + name, "-key",
               folder_ / "authority.key", "-out", Certificate()});
}

IssuedCertificate CertificateAuthority::Issue(const std::string& commonName,
                                              const std::string& alternativeNames, int days) {
  // The common name is also the file name: "localhost" gives localhost.pem, .key, .pfx and the
  // request .csr, so issuing again under one name replaces them.
  const std::string stem = folder_ / commonName;
  IssuedCertificate issued{stem + ".pem", stem + ".key", stem + ".pfx"};
  Make_Key(issued.key);
  Run_Openssl({"req", "-new", "-subj", "/CN=" + commonName, "-addext",
               "subjectAltName=" + alternativeNames, "-key", issued.key, "-out", stem + ".csr"});
  // Without -copy_extensions, signing would drop the alternative names that the request carries.
  Run_Openssl({"x509", "-req", "-in", stem + ".csr", "-copy_extensions", "copy", "-days",
               std::to_string(days), "-CA", Certificate(), "-CAkey", folder_ / "authority.key",
               "-out", issued.certificate});
  Run_Openssl({"pkcs12", "-export", "-in", issued.certificate, "-inkey", issued.key, "-passout",
               std::string("pass:") + kPfxPassword, "-out", issued.pfx});
  return issued;
}

}  // namespace kiv::test
