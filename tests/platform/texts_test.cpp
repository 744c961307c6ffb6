/*
 * Checks the text and byte conversions that the rest of the platform layer builds on: reading
 * packed bytes, Windows code pages, command lines and the environment. Most cases go one way and
 * back, or pick input on which a simpler conversion would go wrong.
 */
#include <gmock/gmock.h>

#include "platform/bytes.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/environment.h"

namespace kiv {
namespace {

using testing::Contains;
using testing::ElementsAre;

TEST(ByteReader, FailsForGoodPastTheEnd) {
  const std::string bytes = ByteWriter().U16(513).ZeroTerminated("ab").Bytes("cd").Take();
  ByteReader reader(bytes);
  EXPECT_EQ(reader.U16(), 513);
  EXPECT_EQ(reader.ZeroTerminated(), "ab");
  EXPECT_TRUE(reader.Ok());
  // "cd" has no zero after it, so this read fails. The failure sticks: even back at 0, U16 gives 0
  // and not 513.
  EXPECT_EQ(reader.ZeroTerminated(), "");
  EXPECT_EQ(reader.Seek(0).U16(), 0);
  EXPECT_FALSE(reader.Ok());
}

TEST(CodePage, EveryByteSurvivesUtf8) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(From_Utf8(To_Utf8(all)), all);
  // The euro sign has a place in the Windows code page, the arrow has none and becomes a question
  // mark.
  EXPECT_EQ("ñ€→"_ansi, "\xF1\x80?");
  // These three bytes are an overlong form of the slash. Decoding them to one would let a path
  // separator slip past checks made on the bytes.
  EXPECT_EQ(From_Utf8("\xE0\x80\xAF").find('/'), std::string::npos);
}

TEST(CodePage, ConvertsOemAndCase) {
  EXPECT_EQ(Oem_To_Ansi("a\xA4o \xC6 \xC4"), "año ã -"_ansi);
  EXPECT_EQ(Ansi_To_Oem("año ã –"_ansi), "a\xA4o \xC6 -");
  // ÷ lies among the lower-case letters, and taking 0x20 from it would give ×. ÿ has its capital
  // far away, and ß has none in the code page.
  EXPECT_EQ(Ansi_Upper("año ÷ÿß"_ansi), "AÑO ÷Ÿß"_ansi);
}

TEST(CommandLine, SplitsByTheWindowsRulesAndJoinsBack) {
  // Two backslashes before a quote give one and let the quote close; a single one makes the quote
  // an ordinary character.
  EXPECT_THAT(Split_Command_Line(R"( a\b  DDIR="c d" "" "e\\" f\"g)"),
              ElementsAre(R"(a\b)", "DDIR=c d", "", R"(e\)", R"(f"g)"));
  const std::vector<std::string> words = {"", R"(a b\)", R"(\"x\\" y)", R"(c:\plain\)"};
  EXPECT_EQ(Split_Command_Line(Join_Command_Line(words)), words);
}

TEST(Environment, IgnoresCaseAndPassesNativeValuesOn) {
  // Set takes text in the Windows code page and Set_Native takes UTF-8; the block hands both on as
  // UTF-8.
  environment::Set("Mesa", "año"_ansi);
  environment::Set_Native("FOREIGN", "→");
  EXPECT_EQ(environment::Get("MESA"), "año"_ansi);
  EXPECT_THAT(environment::Native_Block(),
              testing::AllOf(Contains("Mesa=año"), Contains("FOREIGN=→")));
  environment::Remove("mesa");
  EXPECT_EQ(environment::Get("Mesa"), std::nullopt);
}

}  // namespace
}  // namespace kiv
