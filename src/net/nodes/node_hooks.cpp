/*
 * Hands out the program's one hook table, empty until services fill it.
 */
#include "net/nodes/node_hooks.h"

namespace kiv {

NodeHooks& Node_Hooks() {
  static NodeHooks hooks;
  return hooks;
}

}  // namespace kiv
