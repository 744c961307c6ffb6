// A memory file's auto number never goes past what its field can hold.
#include <gmock/gmock.h>

#include "db/memory/memory_storage.h"
#include "db/memory/node_identity.h"
#include "db/support/record_files.h"
#include "qz/base/message_box.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;
using testing::HasSubstr;

TEST(AutoNumbers, AFieldOfOneByteIsFullAfter255Records) {
  Install_Memory_Files();
  Set_Node_Identity({}, 0, 0);
  int questions = 0;
  std::string question;
  const MessagePresenter former = Set_Message_Presenter([&](const MessageBox& box) {
    ++questions;
    question = box.text;
    return BoxAnswer::No;
  });
  ProgramBuilder program;
  const FileHandle file = program.MemoryFile("m", {Byte("n")}, Key(AutoNumber("n")));
  const test::DeclaredFiles declared{{file}};
  const test::Records records{file};
  ASSERT_EQ(records.Open(), None);
  for (int i = 1; i <= 255; ++i) records.Fill({""});
  EXPECT_EQ(records.Field(), "\xFF");
  EXPECT_EQ(questions, 0);
  // 256 would be written as 0, the value that asks for a number.
  records.Fill({""});
  EXPECT_EQ(questions, 1);
  EXPECT_THAT(question, HasSubstr("There are not available codes"));
  EXPECT_EQ(records.Field(), "");
  Set_Message_Presenter(former);
}

}  // namespace
}  // namespace kiv::builder
