/*
 * Keeps one process-wide identity that a single setter fills and small getters read back, and
 * turns a used-up number range into a logged question that can end the program.
 */
#include "db/memory/node_identity.h"

#include <atomic>

#include "qz/base/fatal.h"
#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

struct NodeIdentity {
  NumberRange served;
  uint16_t nodeWord = 0;
  std::atomic<uint32_t> identity = 0;  // the transfer threads stamp it into their packets
};

// Constant-initialised, so even static constructors elsewhere that read it first find the full
// 32-bit range and zero words.
constinit NodeIdentity node;

}  // namespace

void Set_Node_Identity(NumberRange served, uint16_t nodeWord, uint32_t identity) {
  node.served = served;
  node.nodeWord = nodeWord;
  node.identity = identity;
}

NumberRange Served_Range() { return node.served; }
uint16_t Get_Node_Word() { return node.nodeWord; }
// Taken from the identity, not from `nodeWord`: 0x00120034 gives 0x0012.
uint16_t Get_Node_Word_High() { return static_cast<uint16_t>(node.identity >> 16); }

void Report_Codes_Exhausted(std::string_view fileName, NumberRange range) {
  constexpr uint16_t kSevere = 4;
  const std::string text = fmt::format("T=({}) LV={} UV={} ", fileName, range.lower, range.upper) +
                           Localized({". No hay codigos disponibles. Cancela el programa ?",
                                      ". There are not available codes. Do you want to cancel ?",
                                      ". Não há códigos Cancela o programa ?"});
  // Logged before asking, so the line is written even when a yes ends the process.
  Log_Error(text, kSevere);
  if (Ask_Yes_No(text)) Exit_Process(1);
}

}  // namespace kiv
