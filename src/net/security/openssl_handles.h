// Owners of OpenSSL objects. For this folder's sources only.
#pragma once

#include <openssl/bn.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>

#include <memory>

namespace kiv {

// One overload for each OpenSSL type held here; a further type needs its own. unique_ptr skips the
// call for null.
struct OpenSslDeleter {
  // Overwrites the number before freeing it, since it may belong to a private key.
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
  void operator()(BIO* stream) const { BIO_free(stream); }
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(PKCS12* file) const { PKCS12_free(file); }
  void operator()(SSL* session) const { SSL_free(session); }
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// Costs no more than a raw pointer, as the deleter has no state.
template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter>;

}  // namespace kiv
