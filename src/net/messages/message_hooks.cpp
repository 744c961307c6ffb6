#include "net/messages/message_hooks.h"

namespace kiv {

MessageHooks& Message_Hooks() {
  static MessageHooks hooks;
  return hooks;
}

}  // namespace kiv
