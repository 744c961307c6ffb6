// Any picture and any keys: an edit never crashes, and stores the digits that it shows.
#include <cstdlib>

#include "kiv/controls/picture_edit/typist.h"
#include "platform/bytes.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// Builds an edit field from the first input bytes and spends the rest on user actions, one at a
// time. Options come first, then a picture of at most 23 characters, then pairs of action and
// argument bytes, some with text behind them. After each action the digits on show are compared
// with those of the stored value, unless the type, the picture or an asterisk on show rules that
// out.
std::string Digits_Of(std::string text) {
  std::erase_if(text, [](char c) { return !Is_Digit(c); });
  return text;
}

EditOptions Read_Options(ByteReader& input) {
  constexpr ValueType kTypes[] = {ValueType::NumericText, ValueType::Text, ValueType::Date,
                                  ValueType::Time};
  EditOptions options{
      .type = kTypes[input.U8() % 4], .width = input.U8() % 20, .decimals = input.U8() % 6};
  options.entry = static_cast<TextEntry>(input.U8() % 3);
  // Half of the values leave the caret offset at its default, so that both cases are reached.
  if (const int offset = input.U8() % 16; offset < 8) options.caretOffset = offset;
  // One bit for each option below, lowest first: 0x05 turns on isSigned and autoAdvance and turns
  // the others off.
  uint8_t flags = input.U8();
  for (bool* flag : {&options.isSigned, &options.compaction, &options.autoAdvance,
                     &options.selectAllOnFocus, &options.blankShowsEmpty, &options.squeezeBlanks,
                     &options.manualEditing, &options.monthFirst}) {
    *flag = flags & 1;
    flags >>= 1;
  }
  return options;
}

void Act(test::Typist& typist, ByteReader& input) {
  constexpr int kKeyCount = static_cast<int>(EditKey::Insert) + 1;
  const uint8_t action = input.U8();
  const uint8_t argument = input.U8();
  CPicEdit& edit = *typist.edit;
  switch (action % 8) {
    case 0: edit.OnKey(static_cast<EditKey>(argument % kKeyCount), argument & 0x80); break;
    // The two halves of the byte are independent, so the second number may be the smaller: 0x35
    // gives 5 and 3.
    case 1: edit.SetSelection(argument % 16, argument / 16); break;
    case 2:
      typist.clipboard = input.Bytes(argument % 12);
      edit.Paste();
      break;
    case 3: argument % 2 ? edit.Cut() : void(edit.Undo()); break;
    case 4:
      typist.Leave();
      // An odd argument brings the field's own value back in, read after leaving; an even one
      // enters raw bytes instead.
      typist.Enter(argument % 2 ? edit.GetText() : std::string(input.Bytes(argument % 12)));
      break;
    // Remainders 5, 6 and 7 all land here, which makes typing the most frequent action.
    default: edit.OnChar(static_cast<char>(argument));
  }
}

}  // namespace
}  // namespace kiv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  ByteReader input({reinterpret_cast<const char*>(data), size});
  const EditOptions options = Read_Options(input);
  const std::string_view picture = input.Bytes(input.U8() % 24);
  test::Typist typist(options, picture);
  typist.Enter("");
  const bool showsItsValue =
      options.type <= ValueType::Text && picture.find_first_of("[{12345678") == picture.npos;
  while (!input.AtEnd()) {
    Act(typist, input);
    const std::string& shown = typist.edit->Text();
    const std::string stored = typist.edit->GetText();
    if (showsItsValue && shown.find('*') == shown.npos && Digits_Of(shown) != Digits_Of(stored))
      std::abort();
  }
  return 0;
}
