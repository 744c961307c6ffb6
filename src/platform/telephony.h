// Dial-up and conference calls. Linux has neither service, so these answer what programs expect of
// a machine on which they are not installed.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv {

inline constexpr int16_t kNoDialUp = 1114;
inline constexpr int16_t kNoConferenceService = -502;

// 0 when there is nothing to dial.
constexpr int32_t Ras_Dial_Entry(std::string_view entry) { return entry.empty() ? 0 : kNoDialUp; }

// "SISTEMA_LISTA_CONEXIONES" and "CONFERENCIA".
constexpr int16_t List_Ras_Entries() { return -kNoDialUp; }
constexpr int16_t Conference_Call(std::string_view /*address*/) { return kNoConferenceService; }

}  // namespace kiv
