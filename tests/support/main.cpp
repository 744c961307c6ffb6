/*
 * Runs the tests with a fresh PrivateUser around each, made before the test starts and destroyed
 * after it ends.
 */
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

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // The list of listeners owns the object and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new PrivateUserForEachTest);
  return RUN_ALL_TESTS();
}
