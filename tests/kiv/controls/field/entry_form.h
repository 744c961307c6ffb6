// A program whose main window opens a form for entry on F2, to capture on F3, to display on F4.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder/fields.h"
#include "builder/window_statements.h"
#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/combo.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/controls/list/list_box.h"
#include "kiv/dialogs/tips.h"
#include "kiv/toolkit/focus.h"
#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/interpreter/fields/field_display.h"
#include "support/forms/live_program.h"

namespace kiv::builder {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A test first declares its fields and procedures, then calls Open, which starts the program; the
// helpers that take a field and look at its window work from then on.
class EntryForm : public ::testing::Test {
 protected:
  static constexpr uint16_t kModify = VK_F2;
  static constexpr uint16_t kCapture = VK_F3;
  static constexpr uint16_t kDisplay = VK_F4;

  // Each call takes the next row, from 1 on. The overloads for an item end here too, after
  // creating the variable behind the field.
  FieldHandle Field(const Expr& variable) { return Entry(form, ++rows, 14, variable); }
  FieldHandle Field(const Item& item) { return Field(program.Variable(item)); }
  FieldHandle Field(const Item& item, const Expr& value) { return Field(Variable(item, value)); }
  Expr Variable(const Item& item, const Expr& value) {
    const Expr variable = program.Variable(item);
    // The value is set by the program itself as it starts, so this must come before Open.
    program.Start([&](Code& code) { code.Set(variable, value); });
    return variable;
  }
  static Body Printing(const Expr& value) {
    // Holds the expression by value, since the body may run after the argument is gone.
    return [value](Code& code) { code.Print(value); };
  }

  // Adds the main window, starts the program and presses the key that opens the form in the wanted
  // mode. The messages the tests compare are in Spanish, hence the language.
  void Open(uint16_t key = kModify) {
    const FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
    main.OnKey(kModify, [&](Code& code) { Modify(code, form); });
    main.OnKey(kCapture, [&](Code& code) { Accept(code, form); });
    main.OnKey(kDisplay, [&](Code& code) { Display(code, form); });
    app.emplace(installation, program);
    Set_Language(Language::Spanish);
    app->Press(key);
  }

  CVentanaControlCampo& Campo(const ObjectHandle& field) {
    return app->Control<CVentanaControlCampo>(field);
  }
  // The field must have been given a list, as the pointer is followed unchecked.
  Our_CCombo& Combo(const ObjectHandle& field) { return *Campo(field).GetCombo(); }
  bool HasFocus(const ObjectHandle& field) { return Campo(field).HasFocus(); }
  void Focus(const ObjectHandle& field) {
    app->Do([window = Campo(field).Handle()] { Set_Focus(window); });
  }
  // The answer is read as soon as Do returns, so the message has been handled by then.
  int64_t Send(const ObjectHandle& field, Message message) {
    int64_t answer = 0;
    app->Do([&] { answer = Send_Message(Campo(field).Handle(), message); });
    return answer;
  }

  // A square of one colour, in the user library.
  void SaveImage(const char* name, QColor colour) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    fs::create_directories(installation / "libreria");
    // A failed assertion leaves just this helper; the test that called it goes on.
    ASSERT_TRUE(image.save((installation / "libreria" / name).c_str()));
  }

  // These three are in UTF-8, without blanks around.
  std::string Shown(const ObjectHandle& field) {
    // What the edit displays at the moment, typed text included, even if it has not been stored or
    // was refused.
    return To_Utf8(Trim(Campo(field).GetEdit().Text()));
  }
  std::string Stored(const ObjectHandle& field) {
    // What the variable holds, through the field's definition. Many tests compare it with Shown to
    // tell typing from storing.
    return To_Utf8(Trim(Get_Text(Campo(field).GetDefinition()).text));
  }
  // The lines of the first tip joined by blanks, or an empty string if no tip is up.
  static std::string Tip() {
    std::string text;
    if (Shown_Tips().empty()) return text;
    for (const std::string& line : Shown_Tips().front()->Lines()) text += line + ' ';
    return To_Utf8(Trim(text));
  }
  std::vector<std::string> Rows(const ObjectHandle& field) {
    const Our_CListBox& list = Combo(field).List();
    std::vector<std::string> texts;
    for (int row = 0; row < list.RowCount(); ++row) texts.push_back(To_Utf8(list.TextOfRow(row)));
    return texts;
  }

  // The form is made from the program, so it must be declared after it. The running program comes
  // last and is therefore destroyed first, while the installation and the program it was given
  // still exist.
  test::Installation installation;
  ProgramBuilder program;
  FormHandle form = Form(program, "ficha", "Ficha", 4, 40);
  int rows = 0;
  std::optional<test::LiveProgram> app;
};

}  // namespace kiv::builder
