/*
 * Checks the IDEA cipher, the ways its keys are made from text, and the digests and encodings,
 * mostly against published test vectors. Results are compared as hex text, so a failure shows
 * readable bytes.
 */
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "qz/base/crypto/digest.h"
#include "qz/base/crypto/idea.h"

namespace kiv {
namespace {

constexpr IdeaKey kPublishedKey = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8};

TEST(Idea, GivesThePublishedVectorAndChainsFromTheKey) {
  std::array<char, kIdeaBlockSize> block = {0, 0, 0, 1, 0, 2, 0, 3};
  std::string chained(block.begin(), block.end());
  // Idea_Encipher first combines each block with the one before it, and the first block with the
  // key. Combining the plain block with the key here cancels that, so the first eight bytes must
  // match the single block's result.
  for (size_t i = 0; i < block.size(); ++i) chained[i] ^= kPublishedKey[i];
  // Four bytes do not fill a block of eight and must come out unchanged.
  chained += "tail";

  Idea_Encipher_Block(kPublishedKey, block);
  Idea_Encipher(kPublishedKey, chained);

  EXPECT_EQ(Hex_Encode({block.data(), block.size()}), "11fbed2b01986de5");
  EXPECT_EQ(Hex_Encode(chained), "11fbed2b01986de5" + Hex_Encode("tail"));
}

TEST(Idea, KeysComeFromThePatternWhichASettingReplaces) {
  const IdeaKey standard = Idea_Key_From_Text("\x01");
  EXPECT_EQ(Hex_Encode({standard.data(), standard.size()}), "6ad2178e45f930ac5de39228c7740bb1");

  environment::Set("QZKEYPATTERN", "AAAAAAAAAAAAAAAA");
  const IdeaKey replaced = Idea_Key_From_Text(std::string(17, ' '));
  // A space flips the bit 0x20, which turns A into a. Sixteen spaces do so to every byte, and the
  // seventeenth wraps round to the first and turns it back to A.
  EXPECT_EQ(std::string(replaced.begin(), replaced.end()), "Aaaaaaaaaaaaaaaa");
  environment::Set("QZKEYPATTERN", "");
}

TEST(Idea, PassphraseCipherCoversMultiplesOfSixteenBytes) {
  // 27 bytes make one group of sixteen and eleven left over, which stay readable.
  const std::string plain = "sixteen bytes...and eleven.";
  std::string bytes = plain;
  PassphraseCipher(true, "secreto", bytes);
  EXPECT_NE(bytes.substr(0, 16), plain.substr(0, 16));
  EXPECT_EQ(bytes.substr(16), plain.substr(16));
  PassphraseCipher(false, "secreto", bytes);
  EXPECT_EQ(bytes, plain);
}

TEST(Digest, GivesThePublishedVectors) {
  EXPECT_EQ(Hex_Encode(Sha1_Digest("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex_Encode(Md5_Digest("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Base64_Encode("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64_Decode("Zm9vYg=="), "foob");
  EXPECT_EQ(Base64_Decode("Zm9vYmE="), "fooba");
  // A character outside the alphabet makes the whole decoding fail; no partial result comes back.
  EXPECT_EQ(Base64_Decode("Z!"), std::nullopt);
}

}  // namespace
}  // namespace kiv
