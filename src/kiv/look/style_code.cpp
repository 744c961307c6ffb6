/*
 * Turns compiled colour code into colours and line styles, evaluating operands on the way.
 * Read_Style_Code runs a StyleReader that collects plain colours in order and element pairs apart,
 * and steps over the branch of a condition that is not taken. Parse_Colour_Operand reads a single
 * code with its operand, for a line. Both move the caller's cursor.
 */
#include "kiv/look/style_code.h"

#include "kiv/look/colour_requests.h"
#include "qz/interpreter/evaluate.h"

namespace kiv {
namespace {

// A raw value whose top four bits are one of these names a scheme element in its low 24.
constexpr uint32_t kRawSchemeFirst = 0xA;
constexpr uint32_t kRawSchemeSecond = 0xB;
constexpr uint32_t kRawElementMask = 0x00FFFFFF;
constexpr int kRawMarkShift = 28;

// 0xA0000005 names element 5's first colour and 0xB0000005 its second; bits 24 to 27 are dropped.
// Other values pass whole as the colour.
Colour Raw_Colour(uint32_t value) {
  const auto element = static_cast<int>(value & kRawElementMask);
  if (value >> kRawMarkShift == kRawSchemeFirst)
    return Scheme_Color_Value(element, ColourVariant::First);
  if (value >> kRawMarkShift == kRawSchemeSecond)
    return Scheme_Color_Value(element, ColourVariant::Second);
  return value;
}

// Cuts the operand out by its u16 length, so the outer cursor stands after it however much the
// evaluation reads.
Evaluated<int32_t> Eval_Counted_Operand(CodeCursor& code) {
  CodeCursor operand = code.Take(code.U16());
  return Eval_Operand_I32(operand);
}

class StyleReader {
 public:
  StyleReader(CodeCursor& code, ColourOperands operands) : code_(code), operands_(operands) {}

  StyleColours Read(size_t wanted) {
    StyleColours colours;
    bool inTrueBranch = false;
    while (colours.inOrder.size() < wanted && !AtEndCode()) {
      if (Accept(StyleCode::Condition)) {
        // A false condition skips past the Else, and reading goes on with the other branch. After
        // a true one, Else skips everything up to the end code. So 12, length, condition, 10, 13,
        // 11, 127 gives Undefined when true and Transparent when false.
        inTrueBranch = Eval_Counted_Operand(code_).value != 0;
        if (!inTrueBranch) SkipBranch();
      } else if (Accept(StyleCode::Else)) {
        while (inTrueBranch && !AtEndCode()) SkipEntry();
      } else if (Accept(StyleCode::ElementPair)) {
        colours.byElement.push_back(ReadPair());
      } else {
        ReadColour(colours.inOrder, wanted);
      }
    }
    Accept(StyleCode::End);
    return colours;
  }

 private:
  StyleCode Next() const { return static_cast<StyleCode>(code_.Peek()); }
  bool Accept(StyleCode code) { return code_.Accept(static_cast<uint8_t>(code)); }
  bool AtEndCode() const { return code_.AtEnd() || Next() == StyleCode::End; }

  bool AtColour() const {
    return !AtEndCode() && Next() != StyleCode::Condition && Next() != StyleCode::Else &&
           Next() != StyleCode::ElementPair;
  }

  Evaluated<int32_t> ReadOperand() {
    if (operands_ == ColourOperands::WithLengths) return Eval_Counted_Operand(code_);
    const auto value = Eval_Operand_I32(code_);
    // Without a length, nothing tells where the next colour begins.
    if (!value) code_.Fail();
    return value;
  }

  // Adds at least one colour whatever the code, so later colours keep their places. A failed
  // operand or an unknown code adds kColourUndefined.
  void ReadColour(std::vector<Colour>& colours, size_t wanted) {
    const auto code = code_.Read<StyleCode>();
    if (code == StyleCode::Undefined) return colours.push_back(kColourUndefined);
    if (code == StyleCode::Transparent) return colours.push_back(kColourTransparent);

    const auto operand = ReadOperand();
    switch (operand ? code : StyleCode::Undefined) {
      case StyleCode::SchemeFirst:
        return colours.push_back(Scheme_Color_Value(operand.value, ColourVariant::First));
      case StyleCode::SchemeSecond:
        return colours.push_back(Scheme_Color_Value(operand.value, ColourVariant::Second));
      case StyleCode::SchemeBoth:
        colours.push_back(Scheme_Color_Value(operand.value, ColourVariant::First));
        if (const auto second = Scheme_Paired_Value(operand.value)) {
          // One entry can give two colours, and the second must not go past `wanted`.
          if (colours.size() < wanted) colours.push_back(*second);
        }
        return;
      case StyleCode::Raw:
        return colours.push_back(Raw_Colour(static_cast<uint32_t>(operand.value)));
      default: return colours.push_back(kColourUndefined);
    }
  }

  // Stops early at a code that starts no colour: 15, 4, 11, 127 gives element 4, Transparent and,
  // for the missing second, kColourUndefined.
  StyleColours::Pair ReadPair() {
    constexpr size_t kPairSize = 2;
    const int element = code_.U8();
    std::vector<Colour> colours;
    while (colours.size() < kPairSize && AtColour()) ReadColour(colours, kPairSize);
    colours.resize(kPairSize, kColourUndefined);
    return {element, colours[0], colours[1]};
  }

  // Of an element pair only the code and element byte go here; its colours are skipped as entries
  // of their own. A condition carries a length in both forms. A bare operand has none and must be
  // evaluated to find its end, so even a skipped colour can run program code.
  void SkipEntry() {
    const auto code = code_.Read<StyleCode>();
    if (code == StyleCode::Undefined || code == StyleCode::Transparent || code == StyleCode::Else) {
      return;
    }
    if (code == StyleCode::ElementPair) {
      code_.Skip(1);
    } else if (code == StyleCode::Condition || operands_ == ColourOperands::WithLengths) {
      code_.Skip(code_.U16());
    } else {
      ReadOperand();
    }
  }

  void SkipBranch() {
    while (!AtEndCode() && !Accept(StyleCode::Else)) SkipEntry();
  }

  CodeCursor& code_;
  ColourOperands operands_;
};

}  // namespace

StyleColours Read_Style_Code(CodeCursor& code, ColourOperands operands, size_t wanted) {
  return StyleReader(code, operands).Read(wanted);
}

LineOperand Parse_Colour_Operand(CodeCursor& code) {
  LineOperand result{.code = code.Read<StyleCode>()};
  if (result.code == StyleCode::Undefined) {
    result.line = {.colour = 0, .style = LineAttribute::kNoPen, .width = 1};
    return result;
  }

  // Taken before the code is judged, so the cursor passes the operand even when the code gives no
  // line.
  const auto operand = Eval_Counted_Operand(code);
  if (!operand) {
    // If the action is Ignore, the line keeps its defaults and Ok() still holds.
    result.action = Raise_Runtime_Error(operand.error);
  } else if (result.code == StyleCode::SchemeFirst || result.code == StyleCode::SchemeBoth) {
    Scheme_Line_Style(result.line, operand.value, ColourVariant::First);
  } else if (result.code == StyleCode::SchemeSecond) {
    Scheme_Line_Style(result.line, operand.value, ColourVariant::Second);
  } else if (result.code == StyleCode::Raw) {
    result.line.colour = static_cast<Colour>(operand.value);
  } else {
    result.known = false;
  }
  return result;
}

}  // namespace kiv
