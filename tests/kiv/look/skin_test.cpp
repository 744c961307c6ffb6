#include "kiv/look/skin.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kiv {
namespace {

// A skin is read from a regular file only: a named pipe at its name, which nobody writes, is no
// skin and is not waited on.
TEST(Skin, IsReadFromAFileAndAPipeAtItsNameIsNotWaitedOn) {
  std::string folder = (std::filesystem::temp_directory_path() / "skin-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::filesystem::path pipe = std::filesystem::path(folder) / "pipe.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Release_Skin_And_Fonts();
  Load_Skin(pipe.string());
  EXPECT_FALSE(Skin_Is_Loaded());

  const std::filesystem::path file = std::filesystem::path(folder) / "plain.ini";
  std::ofstream(file) << "[Ventana]\r\n";
  Load_Skin(file.string() + "(ventana)");
  EXPECT_TRUE(Skin_Is_Loaded());
  Release_Skin_And_Fonts();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kiv
