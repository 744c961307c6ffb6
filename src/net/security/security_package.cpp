#include "net/security/security_package.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/text_compare.h"

namespace kiv {
namespace {

// 1.3.6.1.4.1.311.2.2.10 and 1.3.6.1.5.5.2
char ntlmOidBytes[] = "\x2B\x06\x01\x04\x01\x82\x37\x02\x02\x0A";
char negotiateOidBytes[] = "\x2B\x06\x01\x05\x05\x02";
gss_OID_desc ntlmOid = {sizeof ntlmOidBytes - 1, ntlmOidBytes};
gss_OID_desc negotiateOid = {sizeof negotiateOidBytes - 1, negotiateOidBytes};

gss_OID Mechanism_Of(std::string_view scheme) {
  if (Equal_No_Case(scheme, "NTLM")) return &ntlmOid;
  return Equal_No_Case(scheme, "Negotiate") ? &negotiateOid : GSS_C_NO_OID;
}

gss_buffer_desc Buffer_Of(std::string_view bytes) {
  return {bytes.size(), const_cast<char*>(bytes.data())};
}

gss_name_t Import_Name(std::string_view text, gss_OID kind) {
  OM_uint32 detail = 0;
  gss_buffer_desc buffer = Buffer_Of(text);
  gss_name_t name = GSS_C_NO_NAME;
  gss_import_name(&detail, &buffer, kind, &name);
  return name;
}

// NTLM writes DOMAIN\user, Kerberos user@DOMAIN.
std::string Qualified_User(const ProxySettings& login, gss_OID mechanism) {
  const size_t separator = login.user.find_first_of("\\/");
  const bool ownDomain = separator != std::string::npos;
  const std::string domain = ownDomain ? login.user.substr(0, separator) : login.domain;
  std::string user = ownDomain ? login.user.substr(separator + 1) : login.user;
  if (domain.empty() || user.empty()) return user;
  return mechanism == &ntlmOid ? domain + '\\' + user : user + '@' + domain;
}

gss_cred_id_t Acquire_Credentials(const ProxySettings& login, gss_OID mechanism) {
  OM_uint32 detail = 0;
  gss_name_t user = Import_Name(To_Utf8(Qualified_User(login, mechanism)), GSS_C_NT_USER_NAME);
  if (user == GSS_C_NO_NAME) return GSS_C_NO_CREDENTIAL;
  const std::string password = To_Utf8(login.password);
  gss_buffer_desc secret = Buffer_Of(password);
  gss_OID_set_desc mechanisms = {1, mechanism};
  gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
  gss_acquire_cred_with_password(&detail, user, &secret, GSS_C_INDEFINITE, &mechanisms,
                                 GSS_C_INITIATE, &credentials, nullptr, nullptr);
  gss_release_name(&detail, &user);
  return credentials;
}

}  // namespace

struct SecurityPackage::Handles {
  gss_OID mechanism = GSS_C_NO_OID;
  gss_name_t target = GSS_C_NO_NAME;
  gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  bool usable = false;
};

bool SecurityPackage::IsInstalled(std::string_view scheme) {
  const gss_OID mechanism = Mechanism_Of(scheme);
  OM_uint32 detail = 0;
  gss_OID_set installed = GSS_C_NO_OID_SET;
  if (mechanism == GSS_C_NO_OID || GSS_ERROR(gss_indicate_mechs(&detail, &installed))) return false;
  int present = 0;
  gss_test_oid_set_member(&detail, mechanism, installed, &present);
  gss_release_oid_set(&detail, &installed);
  return present != 0;
}

SecurityPackage::SecurityPackage(const ProxySettings& login)
    : handles_(std::make_unique<Handles>()) {
  handles_->mechanism = Mechanism_Of(login.scheme);
  if (handles_->mechanism == GSS_C_NO_OID) return;
  handles_->target =
      Import_Name("HTTP@" + std::string(Skip_Char(login.host, '@')), GSS_C_NT_HOSTBASED_SERVICE);
  const bool named = !login.user.empty() || !login.password.empty();
  if (named) handles_->credentials = Acquire_Credentials(login, handles_->mechanism);
  handles_->usable = !named || handles_->credentials != GSS_C_NO_CREDENTIAL;
}

SecurityPackage::~SecurityPackage() {
  OM_uint32 detail = 0;
  gss_delete_sec_context(&detail, &handles_->context, GSS_C_NO_BUFFER);
  gss_release_cred(&detail, &handles_->credentials);
  gss_release_name(&detail, &handles_->target);
}

std::optional<std::string> SecurityPackage::Answer(std::string_view challenge) {
  if (!handles_->usable) return std::nullopt;
  OM_uint32 detail = 0;
  gss_buffer_desc input = Buffer_Of(challenge);
  gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
  const OM_uint32 status = gss_init_sec_context(
      &detail, handles_->credentials, &handles_->context, handles_->target, handles_->mechanism, 0,
      GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS, &input, nullptr, &output, nullptr, nullptr);
  const char* bytes = static_cast<const char*>(output.value);
  std::string token(bytes, bytes + output.length);
  gss_release_buffer(&detail, &output);
  if (GSS_ERROR(status) || token.empty()) return std::nullopt;
  return token;
}

}  // namespace kiv
