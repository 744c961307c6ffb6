#include <gmock/gmock.h>

#include <optional>

#include "support/scratch.h"

namespace {

class PrivateUserForEachTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { user_.emplace(); }
  void OnTestEnd(const testing::TestInfo&) override { user_.reset(); }

  std::optional<kiv::test::PrivateUser> user_;
};

}  // namespace

// What libraries keep for the life of the process: font caches, and the cipher providers that the
// NTLM plug-in loads.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcrypto.so\n";
}

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new PrivateUserForEachTest);
  return RUN_ALL_TESTS();
}
