#include "net/security/tls_session.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cerrno>

#include "net/security/openssl_handles.h"
#include "net/security/tls_setup.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr size_t kLongestSend = 5000;

// The numbers and names under which support staff know these failures.
struct ChainFailure {
  long verifyResult;
  uint32_t status;
  std::string_view name;
};

constexpr ChainFailure kChainFailures[] = {
    {X509_V_ERR_CERT_HAS_EXPIRED, 0x800B0101, "CERT_E_EXPIRED"},
    {X509_V_ERR_CERT_NOT_YET_VALID, 0x800B0101, "CERT_E_EXPIRED"},
    {X509_V_ERR_INVALID_CA, 0x800B0103, "CERT_E_ROLE"},
    {X509_V_ERR_PATH_LENGTH_EXCEEDED, 0x800B0104, "CERT_E_PATHLENCONST"},
    {X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION, 0x800B0105, "CERT_E_CRITICAL"},
    {X509_V_ERR_SUBJECT_ISSUER_MISMATCH, 0x800B0107, "CERT_E_ISSUERCHAINING"},
    {X509_V_ERR_INVALID_EXTENSION, 0x800B0108, "CERT_E_MALFORMED"},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, 0x800B0109, "CERT_E_UNTRUSTEDROOT"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, 0x800B0109, "CERT_E_UNTRUSTEDROOT"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, 0x800B010A, "CERT_E_CHAINING"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0x800B010A, "CERT_E_CHAINING"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, 0x800B010A, "CERT_E_CHAINING"},
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, 0x800B010B, "TRUST_E_FAIL"},
    {X509_V_ERR_CERT_REVOKED, 0x800B010C, "CERT_E_REVOKED"},
    {X509_V_ERR_HOSTNAME_MISMATCH, 0x800B010F, "CERT_E_CN_NO_MATCH"},
    {X509_V_ERR_IP_ADDRESS_MISMATCH, 0x800B010F, "CERT_E_CN_NO_MATCH"},
    {X509_V_ERR_INVALID_PURPOSE, 0x800B0110, "CERT_E_WRONG_USAGE"},
};

ChainFailure Describe_Chain_Failure(long verifyResult) {
  for (const ChainFailure& failure : kChainFailures) {
    if (failure.verifyResult == verifyResult) return failure;
  }
  return {verifyResult, static_cast<uint32_t>(verifyResult), "(unknown)"};
}

// The library's own socket stream would raise SIGPIPE.
int Socket_Of(BIO* stream) { return *static_cast<const int*>(BIO_get_data(stream)); }

int Stream_Read(BIO* stream, char* buffer, int size) {
  const IoResult read = Socket_Receive(Socket_Of(stream), {buffer, static_cast<size_t>(size)});
  BIO_clear_retry_flags(stream);
  if (read.status == IoResult::Status::WouldBlock) BIO_set_retry_read(stream);
  if (read.status == IoResult::Status::Ended) {
    BIO_set_flags(stream, BIO_FLAGS_IN_EOF);
    return 0;
  }
  return read.status == IoResult::Status::Done ? static_cast<int>(read.count) : -1;
}

int Stream_Write(BIO* stream, const char* bytes, int size) {
  const IoResult sent = Socket_Send_Bytes(Socket_Of(stream), {bytes, static_cast<size_t>(size)});
  BIO_clear_retry_flags(stream);
  if (sent.status == IoResult::Status::WouldBlock) BIO_set_retry_write(stream);
  return sent.status == IoResult::Status::Done ? static_cast<int>(sent.count) : -1;
}

long Stream_Control(BIO* stream, int command, long, void*) {
  if (command == BIO_CTRL_EOF) return BIO_test_flags(stream, BIO_FLAGS_IN_EOF) != 0;
  return command == BIO_CTRL_FLUSH;
}

const BIO_METHOD* Socket_Stream_Method() {
  static const BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "link socket");
    BIO_meth_set_read(made, Stream_Read);
    BIO_meth_set_write(made, Stream_Write);
    BIO_meth_set_ctrl(made, Stream_Control);
    return made;
  }();
  return method;
}

}  // namespace

TlsSession::TlsSession(SSL* session, int socket) : socket_(socket), session_(session) {
  BIO* stream = BIO_new(Socket_Stream_Method());
  BIO_set_data(stream, &socket_);
  BIO_set_init(stream, 1);
  SSL_set_bio(session_, stream, stream);
}

TlsSession::~TlsSession() { SSL_free(session_); }

std::unique_ptr<TlsSession> TlsSession::StartClient(int socket, const std::string& host) {
  const std::shared_ptr<const TlsCredentials> credentials = Tls_Client_Certificate();
  OpenSslPtr<SSL> session(credentials ? SSL_new(credentials->context.get()) : nullptr);
  Trace(LogDetailFlags::Verbose, "SSL:CreateCredentials client status {}", session ? 0 : 1);
  if (!session) return nullptr;

  SSL_set_connect_state(session.get());
  SSL_set_verify(session.get(), SSL_VERIFY_PEER, nullptr);
  if (host.find_first_not_of("0123456789.") != std::string::npos) {
    SSL_set_tlsext_host_name(session.get(), host.c_str());
  }
  if (credentials->authority.empty() && !SSL_set1_host(session.get(), host.c_str())) return nullptr;
  return std::unique_ptr<TlsSession>(new TlsSession(session.release(), socket));
}

std::unique_ptr<TlsSession> TlsSession::StartServer(int socket) {
  const std::shared_ptr<const TlsCredentials> credentials = Tls_Client_Certificate();
  SSL* session = credentials ? SSL_new(credentials->context.get()) : nullptr;
  Trace(LogDetailFlags::Verbose, "SSL:CreateCredentials server status {}", session ? 0 : 1);
  if (session == nullptr) return nullptr;
  SSL_set_accept_state(session);
  return std::unique_ptr<TlsSession>(new TlsSession(session, socket));
}

TlsSession::Progress TlsSession::Handshake() {
  ERR_clear_error();
  switch (SSL_get_error(session_, SSL_do_handshake(session_))) {
    case SSL_ERROR_NONE:
      Trace(LogDetailFlags::Verbose, "SSL:Handshake was successful");
      return Progress::Done;
    case SSL_ERROR_WANT_READ: return Progress::AwaitingInput;
    case SSL_ERROR_WANT_WRITE: return Progress::AwaitingRoom;
    default: LogFailedHandshake(); return Progress::Failed;
  }
}

void TlsSession::LogFailedHandshake() {
  const unsigned long error = ERR_peek_last_error();
  if (const long verifyResult = SSL_get_verify_result(session_); verifyResult != X509_V_OK) {
    const ChainFailure failure = Describe_Chain_Failure(verifyResult);
    Tls_Log_Error(fmt::format("Error 0x{:x} ({}) returned by CertVerifyCertificateChainPolicy!",
                              failure.status, failure.name));
    Tls_Log_Error(fmt::format("Error 0x{:x} authenticating server credentials!", failure.status));
  } else if (SSL_is_server(session_)) {
    Tls_Log_Error(
        error == 0
            ? "Recv in negotiate loop has failed. Connection closed. (handshake incoming "
              "connection)"
            : fmt::format("SSL: Accept Security Context Failed with error code {:x} (handshake "
                          "incoming connection)",
                          error));
  } else {
    Tls_Log_Error(error == 0 ? "Server unexpectedly disconnected. (during client handshaking)"
                             : fmt::format("Error 0x{:x} while making handshaking.", error));
  }
}

IoResult TlsSession::Receive(std::span<char> buffer) {
  ERR_clear_error();
  return ResultOf(SSL_read(session_, buffer.data(), static_cast<int>(buffer.size())),
                  "when receiving data. Connection closed");
}

IoResult TlsSession::Send(std::string_view bytes) {
  ERR_clear_error();
  const int size = static_cast<int>(std::min(bytes.size(), kLongestSend));
  return ResultOf(SSL_write(session_, bytes.data(), size), "when sending data");
}

IoResult TlsSession::ResultOf(int count, std::string_view failureText) {
  const int systemError = errno;
  const int outcome = SSL_get_error(session_, count);
  switch (outcome) {
    case SSL_ERROR_NONE: return {IoResult::Status::Done, static_cast<size_t>(count)};
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: return {IoResult::Status::WouldBlock};
    case SSL_ERROR_ZERO_RETURN: return {IoResult::Status::Ended};
    default: break;
  }
  broken_ = true;
  const int error = outcome == SSL_ERROR_SYSCALL ? systemError : EPROTO;
  Tls_Log_Error(fmt::format("Error {} {}", error, failureText));
  return {IoResult::Status::Failed, 0, error};
}

bool TlsSession::HoldsInput() const { return !broken_ && SSL_pending(session_) > 0; }

void TlsSession::CloseNotify() {
  if (broken_) return;
  Trace(LogDetailFlags::Verbose, "SSL:Sending Close Notify");
  SSL_shutdown(session_);
  ERR_clear_error();
}

}  // namespace kiv
