#include "net/security/tls_setup.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>

#include <mutex>
#include <set>
#include <vector>

#include "net/security/openssl_handles.h"
#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "qz/base/local_time.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

struct TlsState {
  std::mutex mutex;
  std::shared_ptr<const TlsCredentials> credentials;
} tls;

struct Identity {
  std::vector<OpenSslPtr<X509>> chain;  // its own certificate first
  OpenSslPtr<EVP_PKEY> key;

  bool IsComplete() const { return key && !chain.empty(); }
};

std::string Setting(std::string_view name) { return environment::Get(name).value_or(""); }

std::string Read_System_File(std::string_view name) {
  return Read_Whole_File(Native_Path(System_Path_File(name))).value_or("");
}

OpenSslPtr<BIO> Reader_Of(std::string_view bytes) {
  return OpenSslPtr<BIO>(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// PEM texts, or one binary certificate.
std::vector<OpenSslPtr<X509>> Parse_Certificates(std::string_view file) {
  std::vector<OpenSslPtr<X509>> certificates;
  const OpenSslPtr<BIO> reader = Reader_Of(file);
  while (X509* next = PEM_read_bio_X509(reader.get(), nullptr, nullptr, nullptr)) {
    certificates.emplace_back(next);
  }
  if (certificates.empty()) {
    if (X509* only = d2i_X509_bio(Reader_Of(file).get(), nullptr)) certificates.emplace_back(only);
  }
  return certificates;
}

Identity Parse_Pfx(PKCS12* file, const std::string& password) {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* issuers = nullptr;
  if (!PKCS12_parse(file, password.c_str(), &key, &certificate, &issuers)) return {};
  Identity identity{.key = OpenSslPtr<EVP_PKEY>(key)};
  if (certificate != nullptr) identity.chain.emplace_back(certificate);
  while (X509* issuer = sk_X509_shift(issuers)) identity.chain.emplace_back(issuer);
  sk_X509_free(issuers);
  return identity;
}

// A PFX file, or PEM texts with the key among them.
Identity Parse_Identity(std::string_view file) {
  std::string password = environment::Get_Native("QZ_PFX_PWD").value_or("");
  const OpenSslPtr<PKCS12> pfx(d2i_PKCS12_bio(Reader_Of(file).get(), nullptr));
  if (!pfx) {
    return {Parse_Certificates(file),
            OpenSslPtr<EVP_PKEY>(
                PEM_read_bio_PrivateKey(Reader_Of(file).get(), nullptr, nullptr, password.data()))};
  }
  Identity identity = Parse_Pfx(pfx.get(), password);
  if (identity.IsComplete()) return identity;

  // Older files use ciphers that are only loaded on request.
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
  if (legacy == nullptr) return {};
  identity = Parse_Pfx(pfx.get(), password);
  OSSL_PROVIDER_unload(legacy);
  return identity;
}

// Both in UTF-8, and empty when there is none.
std::string Alias_Of(X509* certificate) {
  int size = 0;
  const unsigned char* alias = X509_alias_get0(certificate, &size);
  return alias != nullptr ? std::string(alias, alias + size) : std::string();
}

std::string Common_Name_Of(const X509_NAME* name) {
  const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (index < 0) return {};
  unsigned char* text = nullptr;
  const int size =
      ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
  std::string common = size > 0 ? std::string(text, text + size) : std::string();
  OPENSSL_free(text);
  return common;
}

bool Is_Named(X509* certificate, std::string_view name) {
  return !name.empty() && (Alias_Of(certificate) == name ||
                           Common_Name_Of(X509_get_subject_name(certificate)) == name);
}

std::string Local_Date_Of(const ASN1_TIME* time) {
  std::tm fields{};
  if (ASN1_TIME_to_tm(time, &fields) == 0) return {};
  const std::time_t moment = timegm(&fields);
  localtime_r(&moment, &fields);
  return fmt::format("{:02}/{:02}/{}", fields.tm_mday, fields.tm_mon + 1,
                     fields.tm_year + kTmFirstYear);
}

CertificateSummary Summary_Of(X509* certificate) {
  const std::string subject = Common_Name_Of(X509_get_subject_name(certificate));
  const std::string alias = Alias_Of(certificate);
  return {.subject = From_Utf8(subject),
          .friendlyName = From_Utf8(alias.empty() ? subject : alias),
          .issuer = From_Utf8(Common_Name_Of(X509_get_issuer_name(certificate))),
          .validFrom = Local_Date_Of(X509_get0_notBefore(certificate)),
          .validTo = Local_Date_Of(X509_get0_notAfter(certificate))};
}

// A store that has not been made yet is an empty one.
std::optional<std::set<fs::path>> Personal_Store_Files() {
  std::error_code error;
  std::set<fs::path> files;
  for (const auto& entry : fs::directory_iterator(Config_Directory() / "kiv/certificates", error)) {
    files.insert(entry.path());
  }
  if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
  return files;
}

Identity Find_Personal_Identity(std::string_view name) {
  for (const fs::path& file : Personal_Store_Files().value_or(std::set<fs::path>())) {
    Identity identity = Parse_Identity(Read_Whole_File(file).value_or(""));
    if (identity.IsComplete() && Is_Named(identity.chain.front().get(), To_Utf8(name))) {
      return identity;
    }
  }
  return {};
}

template <typename Write>
std::string Written_By(Write write) {
  const OpenSslPtr<BIO> writer(BIO_new(BIO_s_mem()));
  write(writer.get());
  char* text = nullptr;
  const long size = BIO_get_mem_data(writer.get(), &text);
  return {text, text + size};
}

std::string To_Pem(const std::vector<OpenSslPtr<X509>>& certificates) {
  return Written_By([&](BIO* writer) {
    for (const auto& certificate : certificates) PEM_write_bio_X509(writer, certificate.get());
  });
}

bool Present(const Identity& identity, TlsCredentials& credentials) {
  SSL_CTX* context = credentials.context.get();
  if (!identity.IsComplete() || !SSL_CTX_use_certificate(context, identity.chain.front().get()) ||
      !SSL_CTX_use_PrivateKey(context, identity.key.get()) || !SSL_CTX_check_private_key(context)) {
    return false;
  }
  for (const auto& issuer : std::span(identity.chain).subspan(1)) {
    SSL_CTX_add1_chain_cert(context, issuer.get());
  }
  credentials.certificateChain = To_Pem(identity.chain);
  credentials.privateKey = Written_By([&](BIO* writer) {
    PEM_write_bio_PrivateKey(writer, identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return true;
}

bool Load_Own_Certificate(TlsCredentials& credentials) {
  if (const std::string name = Setting("QZ_CR_NAME"); !name.empty()) {
    if (Present(Find_Personal_Identity(name), credentials)) return true;
    Tls_Log_Error(fmt::format("Error getting client certificate named \"{}\".", name));
    return false;
  }
  const std::string file = Setting("QZ_PFX_FILE");
  if (file.empty() || Present(Parse_Identity(Read_System_File(file)), credentials)) return true;
  Tls_Log_Error(fmt::format("Error getting client certificate and CertStore \"{}\".",
                            System_Path_File(file)));
  return false;
}

bool Load_Authority(TlsCredentials& credentials) {
  SSL_CTX* context = credentials.context.get();
  const std::string file = Setting("QZ_CA_CR_NAME");
  if (file.empty()) return SSL_CTX_set_default_verify_paths(context);

  const std::vector<OpenSslPtr<X509>> authorities = Parse_Certificates(Read_System_File(file));
  X509_STORE* trusted = SSL_CTX_get_cert_store(context);
  X509_STORE_set_flags(trusted, X509_V_FLAG_PARTIAL_CHAIN);  // it need not be a root
  for (const auto& authority : authorities) X509_STORE_add_cert(trusted, authority.get());
  credentials.authority = To_Pem(authorities);
  return !authorities.empty();
}

std::shared_ptr<SSL_CTX> New_Context() {
  OpenSslPtr<SSL_CTX> context(SSL_CTX_new(TLS_method()));
  if (!context) return nullptr;
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  SSL_CTX_set_mode(context.get(),
                   SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Frames state their own length, so a missing close notice hides nothing.
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(context.get(), 0);
  return context;
}

}  // namespace

TlsSetupResult Tls_Client_Setup() {
  std::lock_guard lock(tls.mutex);
  if (tls.credentials) return TlsSetupResult::Ready;

  TlsCredentials credentials{.context = New_Context()};
  if (!credentials.context) {
    Tls_Log_Error(fmt::format("Error {} loading the security interface.", ERR_peek_last_error()));
    return TlsSetupResult::NoLibrary;
  }
  if (!Load_Own_Certificate(credentials)) return TlsSetupResult::NoCertificate;
  if (!Load_Authority(credentials)) {
    Tls_Log_Error("Error getting CA CertStore");
    return TlsSetupResult::NoAuthority;
  }
  ERR_clear_error();
  tls.credentials = std::make_shared<const TlsCredentials>(std::move(credentials));
  return TlsSetupResult::Ready;
}

void Tls_Release() {
  std::lock_guard lock(tls.mutex);
  tls.credentials.reset();
}

std::shared_ptr<const TlsCredentials> Tls_Client_Certificate() {
  Tls_Client_Setup();
  std::lock_guard lock(tls.mutex);
  return tls.credentials;
}

std::optional<std::vector<CertificateSummary>> Personal_Certificates() {
  const auto files = Personal_Store_Files();
  if (!files) return std::nullopt;
  std::vector<CertificateSummary> summaries;
  for (const fs::path& file : *files) {
    const Identity identity = Parse_Identity(Read_Whole_File(file).value_or(""));
    if (!identity.chain.empty()) summaries.push_back(Summary_Of(identity.chain.front().get()));
  }
  ERR_clear_error();
  return summaries;
}

void Tls_Log_Error(std::string_view text) {
  const unsigned long error = ERR_peek_last_error();
  const char* reason = ERR_reason_error_string(error);
  Log_Force_Line(fmt::format("{}. Error 0x{:x} {}", text, error,
                             reason != nullptr ? reason : fmt::format("Unknown error {}", error)),
                 "SSL:");
  ERR_clear_error();
}

}  // namespace kiv
