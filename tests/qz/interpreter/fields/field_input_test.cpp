#include "qz/interpreter/fields/field_input.h"

#include "db/file_layer.h"
#include "field_fixture.h"
#include "qz/interpreter/fields/field_checks.h"
#include "qz/interpreter/fields/password.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

Piece Entry(uint8_t kind, const Operands& body) { return Operands{U8(kind), Sized(body)}; }

Piece Range(int low, int high) {
  return Operands{Entry(kListValue, {low}), Entry(kListValue, {high})};
}

TEST_F(Fields, ValidateInputWithoutStoringIt) {
  ObjectDef& amount = Field(UnsignedDecimal("monto", 3, 2));
  amount.item.inputFlags = field::kRequired;
  ObjectDef& code = Field(Text("codigo", 4));
  code.item.inputFlags = field::kMustFillWidth;
  const ObjectDef& constant = Field(Expr(5));
  Start();

  EXPECT_EQ(Validate_Input(amount, "1.5", 6), RuntimeError::None);
  EXPECT_EQ(Validate_Input(amount, "0", 6), RuntimeError::ValueRequired);
  EXPECT_EQ(Validate_Input(amount, "1000", 6), RuntimeError::NumberTruncated);
  EXPECT_EQ(Validate_Input(code, "a  b", 4), RuntimeError::None);
  EXPECT_EQ(Validate_Input(code, "abc ", 4), RuntimeError::InputIncomplete);
  EXPECT_EQ(Validate_Input(constant, "1", 1), RuntimeError::NoDataItem);
  EXPECT_EQ(ValueOf(amount), "0");
}

TEST_F(Fields, StoreScaledInputAndNoteChanges) {
  ObjectDef& rate = Field(UnsignedDecimal("tasa", 1, 4));
  rate.item.inputFlags = field::kScaled;
  rate.item.scale = program_.Expression(2);
  Start();

  EXPECT_TRUE(Store_Input(rate, " +3.75", 6).Accepted());
  EXPECT_EQ(ValueOf(rate), "0.0375");
  EXPECT_TRUE(Field_Value_Changed());
  EXPECT_TRUE(Store_Input(rate, "3.750", 6).Accepted());
  EXPECT_FALSE(Field_Value_Changed());
  EXPECT_TRUE(Store_Input(rate, "9", 6, {.checkOnly = true}).Accepted());
  EXPECT_EQ(Store_Input(rate, "x", 6).error, RuntimeError::NotANumber);
  EXPECT_EQ(ValueOf(rate), "0.0375");
  EXPECT_TRUE(Store_Input(rate, "-0", 6).Accepted());
  EXPECT_EQ(ValueOf(rate), "0");
}

TEST_F(Fields, StoreIntoAnElementWithAComputedSubscript) {
  const Expr totals = program_.Variable(Decimal("totales", 3, 2).Array(3));
  const Expr row = program_.Variable(Int16("fila"));
  const ObjectDef& computed = Field(totals[row + 2]);
  const ObjectDef& second = Field(totals[2]);
  Start();

  EXPECT_TRUE(Store_Input(computed, "1.5", 6).Accepted());
  EXPECT_EQ(ValueOf(second), "1.5");
}

TEST_F(Fields, AValueOutsideTheOptionsIsRefusedButStays) {
  ObjectDef& side = Field(Int16("lado"));
  side.item.checkFlags = field::kChecksOptions;
  side.item.options = program_.Assemble({Entry(kListValue, {1}), Entry(kListDescription, {"buy"}),
                                         Entry(kListValue, {2}), Entry(kListDescription, {"sell"}),
                                         Entry(kListCondition, {4}), U8(kEndOfList)});
  Start();

  EXPECT_TRUE(Store_Input(side, "2", 1).Accepted());
  EXPECT_TRUE(Store_Input(side, "3", 1, {.skipChecks = true}).Accepted());
  EXPECT_THAT(Told(), IsEmpty());
  EXPECT_TRUE(Store_Input(side, "4", 1).refused);
  EXPECT_THAT(Told(), ElementsAre("Permitted options : 1, buy, 2, sell, "));
  EXPECT_EQ(ValueOf(side), "4");
}

TEST_F(Fields, OptionsFromAFileLeaveItsRecordAsTyped) {
  const FileHandle coins = program_.KeyedFile(
      "monedas", {Text("codigo", 3), Text("nombre", 8), Text("nota", 8)}, Key("codigo"));
  ObjectDef& coin = Field(Text("moneda", 3));
  coin.item.checkFlags = field::kChecksOptions;
  coin.item.options =
      program_.Assemble({Entry(kListFromFile, {U16(coins.Number()), U16(coins.Ref().space), U8(0),
                                               Sized({coins["codigo"]})}),
                         Entry(kListDescription, {coins["nombre"]}), U8(kEndOfList)});
  const ObjectDef& code = Field(coins["codigo"]);
  const ObjectDef& note = Field(coins["nota"]);
  const ObjectDef& name = Field(coins["nombre"]);
  Start();
  ASSERT_EQ(Open_File(coins.Number()), RuntimeError::None);
  for (const auto& [typedCode, typedName] : {std::pair{"USD", "Dollar"}, {"CLP", "Peso"}}) {
    Store_Input(code, typedCode, 3);
    Store_Input(name, typedName, 8);
    ASSERT_EQ(Write_Record(coins.Number(), coins.Ref().space), RuntimeError::None);
  }

  ASSERT_TRUE(Store_Input(note, "unsaved", 8).Accepted());
  EXPECT_TRUE(Store_Input(coin, "USD", 3).Accepted());
  EXPECT_TRUE(Store_Input(coin, "EUR", 3).refused);
  EXPECT_THAT(Told(), ElementsAre("Permitted options : CLP, Peso, USD, Dollar, "));
  EXPECT_EQ(ValueOf(code), "CLP");
  EXPECT_EQ(ValueOf(note), "unsaved");
}

TEST_F(Fields, RangesRefuseValuesAndSteerTheSpinButton) {
  ObjectDef& lots = Field(UnsignedDecimal("lotes", 2));
  lots.item.checkFlags = field::kChecksRanges;
  lots.item.ranges = program_.Assemble({Range(1, 10), Range(20, 30), Range(90, 99),
                                        Entry(kListDescription, {"block"}), U8(kEndOfList)});
  Start();

  EXPECT_TRUE(Store_Input(lots, "25", 2).Accepted());
  EXPECT_TRUE(Store_Input(lots, "15", 2).refused);
  EXPECT_THAT(Told(), ElementsAre("Valid range : 1..10 ; 20..30 ; 90..99 block ; "));

  const std::tuple<const char*, int, const char*> steps[] = {{"5", 1, "6"},    {"10", 1, "20"},
                                                             {"99", 1, "99"},  {"90", -1, "30"},
                                                             {"20", -1, "10"}, {"1", -1, "1"}};
  for (const auto& [from, direction, to] : steps) {
    EXPECT_EQ(Spin_Field_Step(from, direction, lots), to) << from;
  }
}

TEST_F(Fields, APriceMustBeAMultipleOfItsStep) {
  ObjectDef& price = Field(Decimal("precio", 3, 2));
  price.item.stepFlags = field::kChecksStep;
  price.item.step = program_.Expression(0.25);
  Start();

  EXPECT_TRUE(Store_Input(price, "-1.75", 6).Accepted());
  EXPECT_TRUE(Store_Input(price, "1.8", 6).refused);
  EXPECT_THAT(Told(), ElementsAre(HasSubstr("multiple of 0.25")));
}

TEST_F(Fields, ProceduresDecideWhatBecomesOfTheValue) {
  const Expr quantity = program_.Variable(Int32("cantidad"));
  const auto endsWith = [&](Code& code, int value, Opcode opcode) {
    code.If(quantity == value, [&] { code.Emit(opcode); });
  };
  ObjectDef& entry = Field(quantity);
  entry.item.checkFlags =
      field::kHasValidationProcedure | field::kHasChangeProcedure | field::kHasErrorProcedure;
  entry.item.validationProcedure = program_.Compile([&](Code& code) {
    endsWith(code, 2, Opcode::RetryWithValue);
    endsWith(code, 3, Opcode::ProceedWithValue);
    endsWith(code, 4, Opcode::RetryWithInitialValue);
  });
  entry.item.changeProcedure =
      program_.Compile([&](Code& code) { endsWith(code, 5, Opcode::Retry); });
  entry.item.errorProcedure = program_.Compile([&](Code& code) { code.Set(quantity, -1); });
  Start();

  const struct {
    const char* typed;
    bool refused, done, leave;
    const char* value;
  } cases[] = {{"1", false, false, false, "1"}, {"2", true, true, false, "2"},
               {"3", false, false, true, "3"},  {"4", true, true, false, "3"},
               {"5", true, false, false, "3"},  {"x", false, false, false, "-1"}};
  for (const auto& [typed, refused, done, leave, value] : cases) {
    const StoreOutcome outcome = Store_Input(entry, typed, 4);
    EXPECT_EQ(outcome.error, RuntimeError::None) << typed;
    EXPECT_EQ(std::tie(outcome.refused, outcome.done, outcome.leave),
              std::tie(refused, done, leave))
        << typed;
    EXPECT_EQ(ValueOf(entry), value) << typed;
  }
}

TEST_F(Fields, APasswordIsStoredEncipheredToItsLastByte) {
  constexpr size_t kWidth = 30;
  ObjectDef& secret = Field(Text("clave", kWidth));
  secret.item.optionFlags = field::kPassword;
  secret.item.passwordRules = 8 | 1 << 16;  // eight characters, one of them a digit
  Start();

  EXPECT_EQ(Store_Input(secret, "wordpair", kWidth).error, RuntimeError::PasswordNeedsDigits);
  EXPECT_THAT(Get_Error_Text(RuntimeError::PasswordNeedsDigits), HasSubstr("at least 1 digit"));
  EXPECT_EQ(Store_Input(secret, "wordpair7", 10).error, RuntimeError::PasswordFieldTooShort);

  const std::string typed = "a1 big phrase with a plain end";
  std::string expected = typed;
  ASSERT_EQ(Check_And_Encipher_Password(expected, kWidth, std::nullopt), RuntimeError::None);
  ASSERT_TRUE(Store_Input(secret, typed, kWidth).Accepted());
  const std::string stored = Eval_Code_Text(secret.attr.value).value.bytes;
  EXPECT_EQ(stored, expected);
  for (size_t i = 0; i + 3 <= kWidth; ++i) EXPECT_NE(stored.substr(i, 3), typed.substr(i, 3));
}

TEST(PasswordPolicy, NamesTheFirstBrokenRule) {
  const PasswordRules strict{8, 2, 3, 1, 3, 1, 2, 1};
  const std::tuple<const char*, PasswordRules, int> cases[] = {{"", strict, 0},
                                                               {"Ax1!", strict, 3149},
                                                               {"Axxxq1!z", strict, 3153},
                                                               {"Adcbaq1!", strict, 3150},
                                                               {"Axqzmk!w", strict, 3151},
                                                               {"Ax!17395", strict, 3152},
                                                               {"axq!1739", strict, 3154},
                                                               {"AXq!1739", strict, 3155},
                                                               {"Axq 1739", strict, 3156},
                                                               {"Axxabc1!", strict, 0},
                                                               {"xaax", {}, 3153},
                                                               {"xbax", {}, 3150}};
  for (const auto& [password, rules, error] : cases) {
    EXPECT_EQ(static_cast<int>(Password_Policy_Check(password, rules)), error) << password;
  }
}

}  // namespace
}  // namespace kiv::builder
