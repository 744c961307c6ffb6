// Every statement and built-in function that the language knows has a handler once the run-time is
// wired as `kiv` wires it, so that none can pass for success by doing nothing.
#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "hidevice/install.h"
#include "kiv/subsystems.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

template <typename Code>
std::vector<int> Known_Codes_Without_Handler() {
  std::vector<int> missing;
  for (int value = 0; value <= std::numeric_limits<uint8_t>::max(); ++value) {
    const auto code = static_cast<Code>(value);
    if (Is_Known(code) && !Has_Handler(code)) missing.push_back(value);
  }
  return missing;
}

class Wiring : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Install_Subsystems();
    Install_Input_Devices();
  }
};

TEST_F(Wiring, EveryStatementHasAHandler) {
  EXPECT_THAT(Known_Codes_Without_Handler<Opcode>(), testing::IsEmpty());
}

TEST_F(Wiring, EveryBuiltInFunctionHasAHandler) {
  EXPECT_THAT(Known_Codes_Without_Handler<BuiltinFunctionCode>(), testing::IsEmpty());
}

}  // namespace
}  // namespace kiv
