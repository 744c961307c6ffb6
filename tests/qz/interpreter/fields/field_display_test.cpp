/*
 * The tests attach field items to variables, start the program inside the test process, store
 * input and check the text that the fields show. Flags, pictures and expressions on a field are
 * mostly set before Start, which writes the program out and loads it. Some results depend on state
 * shared between calls, such as the report depth and the separators last used.
 */
#include "qz/interpreter/fields/field_display.h"

#include "field_fixture.h"
#include "platform/code_page.h"
#include "qz/interpreter/fields/field_input.h"
#include "qz/interpreter/run_context.h"

namespace kiv::builder {
namespace {

TEST_F(Fields, AreAlignedInTheirWidth) {
  const ObjectDef& balance = Field(Decimal("saldo", 5, 2));
  ObjectDef& name = Field(Text("nombre", 200));
  ObjectDef& title = Field(Text("titulo", 20));
  // The flag makes the width of 6 count instead of the variable's 20.
  title.item.inputFlags = field::kOwnWidth;
  title.item.width = 6;
  title.item.modeFlags = field::kComputedAlignment;
  title.item.mode = program_.Expression(3);
  Start();
  Store_Input(balance, "-5", 0);
  Store_Input(name, "Ana", 0);
  Store_Input(title, "ab", 0);

  // The width of 9 is a sign, five digits, the point and two decimals. Aligning moves the minus
  // towards the number; without it the sign stays in front.
  EXPECT_EQ(Get_Text(balance).text, "   - 5.00");
  EXPECT_EQ(Get_Text(balance, {.align = false}).text, "-    5.00");
  EXPECT_EQ(Field_Width(balance), 9);
  EXPECT_EQ(Get_Text(name).text, "Ana");
  EXPECT_EQ(Get_Text(name).length, 3U);

  EXPECT_EQ(Get_Text(title).text, "ab");
  // The computed alignment shows only inside a report: "ab" is centred in 6 with two blanks before
  // it. The depth is shared state and is put back to 0 below.
  Run_Context().reportDepth = 1;
  EXPECT_EQ(Get_Text(title).text, "  ab");
  EXPECT_EQ(Get_Text(title).length, 6U);
  Run_Context().reportDepth = 0;
}

TEST_F(Fields, ShowScaledValuesThroughPictures) {
  const Expr cents = program_.Variable(Int32("centavos").Picture("9,999.99"));
  ObjectDef& entry = Field(cents);
  ObjectDef& label = Field(cents, ObjectKind::Literal);
  for (ObjectDef* field : {&entry, &label}) {
    field->item.inputFlags = field::kScaled;
    // A scale of -2 moves the point two places, so 123456 is shown as 1234.56, while the short
    // text keeps the unscaled digits.
    field->item.scale = program_.Expression(-2);
  }
  label.item.inputFlags |= field::kHasPicture;
  label.item.checkFlags = field::kHasSeparators | field::kHasCurrency;
  label.item.picture = program_.Expression("$9,999.9");
  label.item.separators = program_.Expression(",.");
  label.item.currency = program_.Expression("R$");
  Start([&](Code& code) { code.Set(cents, 123456); });

  EXPECT_EQ(Get_Text(entry).text, "    1234.56");
  EXPECT_EQ(Get_Text(entry).shortText, "123456");
  EXPECT_EQ(Get_Text(entry, {.fieldPicture = true}).text, "1,234.56");
  EXPECT_EQ(Get_Text(label).text, "R$1.234,6");
  // The same call gave "1,234.56" before the label was shown. The label's separators stay in force
  // afterwards, so the order of these checks matters.
  EXPECT_EQ(Get_Text(entry, {.fieldPicture = true}).text, "1.234,56");
}

TEST_F(Fields, TakeTheirPatternsFromAnArray) {
  const Expr patterns = program_.Variable(Text("patrones", 4).Array(3));
  ObjectDef& plate = Field(Text("patente", 4));
  plate.item.inputFlags = field::kHasPicture;
  plate.item.picture = program_.Expression(patterns);
  Start([&](Code& code) { code.Set(patterns, "XX99"); });

  const auto picture = Get_Picture(Field_Data_Item(plate).value(), plate.item);
  // Ends the test when there is no picture, since the lines below dereference it. The three
  // patterns come back joined, with length and count to cut them apart.
  ASSERT_TRUE(picture && picture->isArray);
  EXPECT_EQ(picture->text, "XX99XX99XX99");
  EXPECT_EQ(picture->elementLength, 4U);
  EXPECT_EQ(picture->elementCount, 3);
}

TEST_F(Fields, ShowZerosImpliedPointsAndOemText) {
  Item implied = UnsignedDecimal("precio", 3, 2).TypeFlags(kTypeImpliedPoint);
  // The stored form has three digits and two decimals but no point, hence 5 bytes; the shown text
  // has the point and is 6 wide.
  implied.desc.length = 5;
  ObjectDef& price = Field(implied);
  price.item.modeFlags = field::kBlankWhenZero;
  const ObjectDef& town = Field(Text("ciudad", 8).DisplayFlags(kDisplayOemText));
  Start();

  Store_Input(price, "1.5", 0);
  EXPECT_EQ(Get_Text(price).text, "  1.50");
  Store_Input(price, "0", 0);
  EXPECT_EQ(Get_Text(price).text, "      ");
  // A4 is ñ in the OEM code page. The literal is split because the following "a" would otherwise
  // be read as another hex digit.
  Store_Input(town,
              "Vi\xA4"
              "a",
              0);
  EXPECT_EQ(Get_Display_Text(town).text, "Viña"_ansi);
}

TEST_F(Fields, HaveAnInitialValueOnlyWhenTheyDeclareOne) {
  ObjectItem item;
  item.initialValue = program_.Expression(7);
  item.step = program_.Expression(0.5);
  Start();

  // Captures the item by reference, so the flag set further down takes effect. "none" survives
  // when no value is written; a step needs no flag, an initial value does.
  const auto initial = [&](InitialValueSource source) {
    std::string value = "none";
    Eval_Item_Initial_Value(item, Make_Decimal_Desc(1, 1), value, source);
    return value;
  };
  EXPECT_EQ(initial(InitialValueSource::InitialValue), "none");
  EXPECT_EQ(initial(InitialValueSource::Step), " 0.5");
  item.checkFlags = field::kHasInitialValue;
  EXPECT_EQ(initial(InitialValueSource::InitialValue), " 7.0");
}

}  // namespace
}  // namespace kiv::builder
