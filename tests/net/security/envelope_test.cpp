#include "net/security/envelope.h"

#include <gmock/gmock.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "net/security/key_file_store.h"
#include "net/security/openssl_handles.h"
#include "platform/bytes.h"
#include "platform/environment.h"
#include "qz/base/crypto/idea.h"
#include "support/scratch.h"

namespace kiv {
namespace {

const std::string kNoKeyInfo(80, '\0');

struct TestKey {
  OpenSslPtr<EVP_PKEY> pair{EVP_RSA_gen(512)};

  std::string Number(const char* name, size_t size) const {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(pair.get(), name, &number);
    std::string bytes(size, '\0');
    BN_bn2lebinpad(OpenSslPtr<BIGNUM>(number).get(), reinterpret_cast<unsigned char*>(bytes.data()),
                   static_cast<int>(size));
    return bytes;
  }

  std::string Modulus() const { return Number(OSSL_PKEY_PARAM_RSA_N, 64); }

  std::string Block(std::string_view fields = "aabbcccc", uint32_t validity = 7) const {
    ByteWriter block;
    block.U32(validity).U32(validity).Bytes(fields);
    for (const char* name : {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D}) {
      block.Bytes(Number(name, 264));
    }
    return block.Zeros(1600 - block.Size()).Take();
  }

  std::string ListEntry(std::string_view id) const {
    return std::string(id) + Modulus() + Number(OSSL_PKEY_PARAM_RSA_E, 4);
  }
};

void Write_Key_File(const std::string& name, std::string current, std::string next = "no key") {
  next.resize(1600);
  Idea_Encipher(Idea_Key_From_Text("frase"), current);
  Idea_Encipher(Idea_Key_From_Text("frase"), next);
  fs::remove(name);
  test::Write_File(fs::absolute(name), current + std::string(400, '\0') + next);
}

uint32_t Id(std::string_view text) { return Load<uint32_t>(text.data()); }

class Envelope : public testing::Test {
  void TearDown() override { KeyFileStore_Clear(); }
};

TEST_F(Envelope, SealsTheEndOfABufferAndOpensItAgain) {
  environment::Set("CRYPT", "1");
  const struct {
    EnvelopeType type;
    size_t length;
    size_t growth;
  } cases[] = {{EnvelopeType::Frame, 1, 27},
               {EnvelopeType::Frame, 39000, 20},
               {EnvelopeType::Optional, 8, 26},
               {EnvelopeType::Keyed, 13, 29}};
  for (const auto& [type, length, growth] : cases) {
    const std::string plain = "clear" + std::string(length, 's');
    std::string buffer = plain;
    EXPECT_EQ(SealMessage(Id("NONE"), buffer, type, 5), growth);
    EXPECT_THAT(buffer, testing::StartsWith("clear"));
    EXPECT_THAT(buffer, testing::Not(testing::HasSubstr("ssssssss")));
    EXPECT_TRUE(OpenMessage(buffer, type, 5));
    EXPECT_EQ(buffer, plain);
  }
  environment::Remove("CRYPT");
}

TEST_F(Envelope, TheOptionalOneNeedsItsSetting) {
  std::string buffer = "plain text";
  EXPECT_EQ(SealMessage(0, buffer, EnvelopeType::Optional, 0), 0u);
  EXPECT_TRUE(OpenMessage(buffer, EnvelopeType::Optional, 0));
  EXPECT_EQ(buffer, "plain text");
}

TEST_F(Envelope, EachHasAFreshKeyAndPadsWithZeros) {
  std::string first = "abc";
  std::string second = "abc";
  SealMessage(0, first, EnvelopeType::Frame, 0);
  SealMessage(0, second, EnvelopeType::Frame, 0);
  EXPECT_NE(first.substr(2, 16), second.substr(2, 16));

  Store<uint16_t>(first.data(), 8);
  ASSERT_TRUE(OpenMessage(first, EnvelopeType::Frame, 0));
  EXPECT_EQ(first, std::string("abc\0\0\0\0\0", 8));
}

TEST_F(Envelope, ADamagedOrShortOneGivesZeros) {
  std::string sealed = "secret";
  SealMessage(0, sealed, EnvelopeType::Frame, 0);
  for (size_t size = 0; size < sealed.size(); ++size) {
    std::string cut = sealed.substr(0, size);
    EXPECT_FALSE(OpenMessage(cut, EnvelopeType::Frame, 0));
    EXPECT_THAT(cut, testing::Each('\0'));
  }
  sealed[18] ^= 1;
  EXPECT_FALSE(OpenMessage(sealed, EnvelopeType::Frame, 0));
  EXPECT_EQ(sealed, std::string(6, '\0'));
}

TEST_F(Envelope, AWrappedKeyOpensOnlyForItsAddressee) {
  const TestKey ana, luis, eva;
  test::Write_File(fs::absolute("lista"), ana.ListEntry("ANA_") + luis.ListEntry("LUIS"));
  ASSERT_TRUE(LoadKeyList("lista"));
  const auto become = [](const TestKey& key, std::string_view id) {
    Write_Key_File("claves", key.Block());
    ASSERT_EQ(OpenKeyFile("claves", Id(id), "frase"), KeyFileStatus::Opened);
  };

  become(ana, "ANA_");
  std::string sealed = "compra 100";
  EXPECT_EQ(SealMessage(Id("LUIS"), sealed, EnvelopeType::Keyed, 0), 76u + 6);
  EXPECT_EQ(sealed.substr(0, 6),
            "\xEA\xEB"
            "ANA_");

  become(eva, "EVA_");
  std::string stolen = sealed;
  EXPECT_FALSE(OpenMessage(stolen, EnvelopeType::Keyed, 0));
  EXPECT_EQ(stolen, std::string(10, '\0'));

  become(luis, "LUIS");
  EXPECT_TRUE(OpenMessage(sealed, EnvelopeType::Keyed, 0));
  EXPECT_EQ(sealed, "compra 100");

  EXPECT_EQ(GetKeyInfo(0).substr(0, 76), "ccccbbaaLUIS" + luis.Modulus());
  EXPECT_EQ(GetKeyInfo(3), std::string(8, '\0') + ana.ListEntry("ANA_"));
  EXPECT_EQ(GetKeyInfo(4), kNoKeyInfo);
}

TEST_F(Envelope, TheKeyFileReportsWhatIsWrongWithIt) {
  const TestKey key;
  EXPECT_EQ(OpenKeyFile("claves", 1, "frase"), KeyFileStatus::CannotOpen);
  test::Write_File(fs::absolute("claves"), "short");
  EXPECT_EQ(OpenKeyFile("claves", 1, "frase"), KeyFileStatus::CannotRead);
  Write_Key_File("claves", key.Block("aabbcccc", 0));
  EXPECT_EQ(OpenKeyFile("claves", 1, "frase"), KeyFileStatus::NoKey);
  Write_Key_File("claves", key.Block());
  EXPECT_EQ(OpenKeyFile("claves", 1, "otra"), KeyFileStatus::WrongPassphrase);
  EXPECT_EQ(GetKeyInfo(0), kNoKeyInfo);
}

TEST_F(Envelope, TheNextKeyTakesOverOnItsDateAndThePassphraseCanChange) {
  const TestKey current, next;
  Write_Key_File("claves", current.Block(), next.Block("01012999"));
  ASSERT_EQ(OpenKeyFile("claves", 1, "frase"), KeyFileStatus::Opened);
  EXPECT_EQ(GetKeyInfo(1).substr(12, 64), next.Modulus());

  Write_Key_File("claves", current.Block(), next.Block("31122001"));
  ASSERT_EQ(OpenKeyFile("claves", 1, "frase", "nueva"), KeyFileStatus::Opened);
  EXPECT_EQ(fs::status("claves").permissions(), fs::perms::owner_read);
  EXPECT_EQ(OpenKeyFile("claves", 1, "frase"), KeyFileStatus::WrongPassphrase);
  ASSERT_EQ(OpenKeyFile("claves", 1, "nueva"), KeyFileStatus::Opened);
  EXPECT_EQ(GetKeyInfo(0).substr(12, 64), next.Modulus());
  EXPECT_EQ(GetKeyInfo(1), kNoKeyInfo);
}

}  // namespace
}  // namespace kiv
