#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(CipherBuiltins, CheckAndHideSecretsWithoutTracingThem) {
  ProgramBuilder program;
  const Expr plain = program.Variable(Text("claro", 32));
  const Expr sealed = program.Variable(Binary("cifrado", 32));
  const Expr opened = program.Variable(Text("abierto", 32));
  const Expr digest = program.Variable(Text("resumen", 40));
  const auto sum = [](const Expr& value) { return Builtin(Fn::Checksum, {value, 0}); };
  test::Expect_Calls(
      program,
      {
          {Builtin(Fn::ClaveValida, {"aaa1", 4, 2, 3, 1, 1}), "3153"},
          {Builtin(Fn::ClaveValida, {"abcd9", 4, 2, 3, 1, 1}), "3150"},
          {Builtin(Fn::ClaveValida, {"", 8, 2, 3, 1, 1}), "0"},
          {Builtin(Fn::ClaveValida, {"x9y8", 4, 2, 2, 1, 2, 1}), "3154"},
          {Builtin(Fn::Encriptado, {"secreto123", 10}), "secreto123"},
          // Stored passwords depend on this never changing.
          {sum(Builtin(Fn::Encriptado, {"secreto123", 16}).As(Text("", 16))), "2129969462"},
          // As sha1sum gives it.
          {{Builtin(Fn::EncriptadoSha1, {"abc", digest}), digest},
           "0|A9993E364706816ABA3E25717850C26C9CD0D89D"},
          Given(plain, "transferir mil pesos a Ana"),
          {{Builtin(Fn::EncriptadoIdea, {1, "frase", plain, sealed}), sum(sealed) == sum(plain)},
           "0|0"},
          {{Builtin(Fn::EncriptadoIdea, {0, "frase", sealed, opened}), opened},
           "0|transferir mil pesos a Ana"},
          {{Builtin(Fn::EncriptadoIdea, {0, "otra", sealed, opened}), opened == plain}, "0|0"},
          {Builtin(Fn::EncriptadoIdea, {1, "frase", digest, sealed}), Raises(3107)},
          {Builtin(Fn::EncriptadoIdea, {1, "frase", "literal", sealed}), Raises(3099)},
      });
}

TEST(CipherBuiltins, LeaveNoSecretInTheTrace) {
  ProgramBuilder program;
  const Expr text = program.Variable(Text("texto", 40));
  program.Start([&](Code& code) {
    code.Do(Builtin(Fn::ClaveValida, {"secreto1", 4, 2, 3, 1, 1}));
    code.Do(Builtin(Fn::Encriptado, {"secreto2", 8}));
    code.Do(Builtin(Fn::EncriptadoSha1, {"secreto3", text}));
    code.Do(Builtin(Fn::EncriptadoIdea, {1, "secreto4", text, text}));
    code.Do(Builtin(Fn::EncriptadoIdea, {0, "secreto4", text, text}));
    code.Print(Builtin(Fn::Encriptamiento, {"secreto5", "claves", "ANA_", "secreto6"}));
  });
  const test::RunResult result = test::Run(program, {.trace = "ID"});
  EXPECT_THAT(result.printed, testing::ElementsAre("6"));
  EXPECT_THAT(result.log, HasSubstr("[CLAVE_VALIDA] [Cadena Entrada= ]"));
  EXPECT_THAT(result.log, Not(HasSubstr("secreto")));
  EXPECT_THAT(result.log, Not(HasSubstr("30FBC484F52E103D")));
}

// A key-list entry: the key id, 64 bytes of modulus and 4 of exponent, as the list file holds it.
std::string Listed_Key(std::string_view id, char modulus) {
  return std::string(id) + std::string(64, modulus) + "7777";
}

TEST(CipherBuiltins, ShowTheListedKeysNewestFirst) {
  ProgramBuilder program;
  const Expr info = program.Variable(Binary("clave", 80));
  const auto piece = [&](int start, int length) {
    return Builtin(Fn::Subcadena, {info, start, length});
  };
  const auto byte = [&](int position) { return Builtin(Fn::CodigoAscii, {piece(position, 1)}); };
  const auto ask = [&](int index) {
    return Body([&, index](Code& code) {
      code.Set(info, Builtin(Fn::Repetir, {"x", 80}));
      code.Set(info, Builtin(Fn::VerClave, {index}));
    });
  };
  const auto load = [](const char* file) {
    return Body([file](Code& code) { code.Emit(Opcode::LoadKeys, {file}); });
  };
  test::Installation installation;
  test::Write_File(installation / "lista", Listed_Key("ANA_", 'a') + Listed_Key("LUIS", 'l'));
  test::Write_File(installation / "otra", Listed_Key("ANA_", 'b') + std::string(72, '\0'));
  test::Expect_Calls(installation, program,
                     {
                         {ask(0), ""},
                         {{byte(1), byte(80)}, "0|0"},
                         {load("lista"), ""},
                         {ask(2), ""},
                         {{byte(1), byte(8), piece(9, 4),
                           piece(13, 64) == Builtin(Fn::Repetir, {"l", 64}), piece(77, 4)},
                          "0|0|LUIS|1|7777"},
                         {ask(3), ""},
                         {{piece(9, 4), piece(13, 1)}, "ANA_|a"},
                         {ask(4), ""},
                         {{byte(9), byte(80)}, "0|0"},
                         {load("otra"), ""},
                         {ask(3), ""},
                         {{piece(9, 4), piece(13, 1)}, "ANA_|b"},
                         {ask(4), ""},
                         {byte(9), "0"},
                     });
}

TEST(CipherBuiltins, SumValuesAndFiles) {
  ProgramBuilder program;
  const FileHandle digits = program.SequentialFile("digitos", {Text("alto", 2), Text("bajo", 1)});
  const FileHandle keyed = program.KeyedFile("claves", {Text("clave", 3)}, Key("clave"));
  const std::string check = std::to_string(0x340BC6D9);  // the complement of zlib's for 123456789
  test::Expect_Calls(
      program, {
                   {Builtin(Fn::Checksum, {"123456789", 0}), check},
                   {Builtin(Fn::Checksum, {"6789", Builtin(Fn::Checksum, {"12345", 0})}), check},
                   {[&](Code& code) {
                      code.Open(keyed);
                      code.Print(Builtin(Fn::ChecksumArchivo, {keyed, keyed["clave"]}));
                      code.Open(digits);
                      for (const Exprs& record : {Exprs{"12", "3"}, {"45", "6"}, {"78", "9"}})
                        code.Write(digits, record);
                      code.Close(digits);
                      for (const char* key : {"789", "123", "456"}) code.Write(keyed, {key});
                    },
                    "4294967295"},
                   {Builtin(Fn::ChecksumArchivo, {digits}), check},
                   {Builtin(Fn::ChecksumArchivo, {digits, digits["alto"], digits["bajo"]}), check},
                   {Builtin(Fn::ChecksumArchivo, {keyed, keyed["clave"]}), check},
                   {[&](Code& code) { code.Write(keyed, {"000"}); }, ""},  // it is still open
               });
}

TEST(CipherBuiltins, MakeKeys) {
  const auto run = [] {
    return test::Printed([](Code& code) {
      code.Print(Builtin(Fn::ClaveUnica, {}));
      code.Print(Builtin(Fn::ClaveUnica, {0}));
      code.Print(Builtin(Fn::ClaveUnica, {200}));
    });
  };
  const std::vector<std::string> keys = run();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_THAT(keys[0], testing::MatchesRegex("[0-9A-Z]{6}"));
  EXPECT_EQ(std::stoll(keys[1], nullptr, 36), std::stoll(keys[0], nullptr, 36) + 1);
  EXPECT_THAT(keys[2], testing::MatchesRegex("[0-9A-Za-z]{200}"));
  EXPECT_NE(run().at(2), keys[2]);

  const auto seed = [](const char* text) { return Builtin(Fn::InicioClaveUnica, {text}); };
  test::Expect_Calls({
      {{seed("mesa"), seed("mesa"), Builtin(Fn::Longitud, {Builtin(Fn::ClaveUnica, {})})}, "1|1|6"},
      {{seed("mesa"), seed("caja")}, "0|1"},
      {Builtin(Fn::ClaveUnica, {4096}), ""},
      // Programs store these.
      {Builtin(Fn::ClaveObscurecida, {"A1B2C3"}), "5SGV4M"},
  });
}

}  // namespace
}  // namespace kiv::builder
