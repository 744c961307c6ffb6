/*
 * Turns a read's outcome into whether a walk continues, passing failures other than its end to
 * Raise_Runtime_Error or Require.
 */
#include "qz/interpreter/walks.h"

#include "db/file_layer.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/statement.h"

namespace kiv {

bool Walk_Goes_On(RuntimeError read) {
  if (Failed(read) && !Ends_Walk(read)) Raise_Runtime_Error(read);
  return !Failed(read);
}

bool Walk_Must_Go_On(RuntimeError read) {
  if (Failed(read) && !Ends_Walk(read)) Require(read);
  return !Failed(read);
}

}  // namespace kiv
