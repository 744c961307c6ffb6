/*
 * Answers in place of a FIX engine: an attempt to start a session logs an error and returns false,
 * and a query clears its answer and returns a fixed code. Environment settings are routed here by
 * their text. Only the test for header and trailer fields does real work.
 */
#include "mfix/fix_gateway.h"

#include <algorithm>
#include <array>

#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr std::array<uint32_t, 36> kHeaderFields = {
    8,   9,  35, 49,  56,  34,  52,  115, 128, 90,   91,   50,  142, 57,  143,  116,  144,  129,
    145, 43, 97, 122, 212, 213, 347, 369, 627, 1128, 1129, 628, 629, 630, 1622, 1623, 1624, 1625};
constexpr uint32_t kChecksumField = 10;
constexpr uint32_t kNoField = 0;

bool Refuse_Start() {
  Log_Error_Value(Localized({"Error: La pasarela FIX no está disponible",
                             "Error: The FIX gateway is not available",
                             "Erro: O gateway FIX não está disponível"}),
                  1);
  return false;
}

void Apply_Fix_Setting(std::string_view setting) {
  // The tests do not exclude one another: a value that starts with CLIENT and contains STOP goes
  // to the start and then to the stop. QZFIX_SERVER does not match SERVER, because the prefix is
  // compared from the first character.
  if (setting.starts_with("SERVER")) Fix_Start_Server_Default(setting);
  if (setting.starts_with("QZFIX_SERVER")) Fix_Start_Server(setting);
  if (setting.starts_with("QZFIX_CLIENT")) Fix_Start_Client(setting);
  if (setting.starts_with("CLIENT")) Fix_Start_Client_Default(setting);
  if (setting.find("STOP") != std::string_view::npos) Fix_Stop_Session(setting);
}

}  // namespace

void Install_Fix_Gateway() {
  On_Env_Setting("QZ_FIX_LOG", Fix_Log_Setup);
  On_Env_Setting("QZ_FIX", Apply_Fix_Setting);
  On_Env_Setting("QZ_FIX_MPS", [](std::string_view rate) { Fix_Set_Rate(Setting_Integer(rate)); });
}

bool Fix_Start_Server(std::string_view) { return Refuse_Start(); }
bool Fix_Start_Server_Default(std::string_view) { return Refuse_Start(); }
bool Fix_Start_Client(std::string_view) { return Refuse_Start(); }
bool Fix_Start_Client_Default(std::string_view) { return Refuse_Start(); }

int Fix_Sessions_Query(std::string_view, std::string& answer) {
  // Cleared so that the caller cannot take an earlier answer for this one.
  answer.clear();
  return kNoFixSessionAnswered;
}

void Fix_Report_No_Session() { Log_Error_Value("No existe ninguna instancia FIX inicializada", 1); }

bool Is_Header_Trailer_Field(uint32_t fieldNumber) {
  // Zero answers true as well, so an absent field is treated like the checksum and the listed
  // numbers.
  return fieldNumber == kChecksumField || fieldNumber == kNoField ||
         std::ranges::find(kHeaderFields, fieldNumber) != kHeaderFields.end();
}

}  // namespace kiv
