/*
 * Covers how runtime errors are decided, worded and kept: overrides choose the action, the
 * language and message file supply the text, and a ring holds recent lines. Most tests raise
 * errors and then read the lines recorded since the last look, so each Taken() also clears the way
 * for the next check. Misuse of the scratch pools is reported through the same channel.
 */
#include "interpreter_fixture.h"
#include "qz/base/language.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/message_file.h"
#include "qz/interpreter/scratch.h"

namespace kiv::builder {
namespace {

using Errors = Interpreter;
using testing::StartsWith;

TEST_F(Errors, TheFirstEnabledOverrideDecides) {
  Start();
  // The second member switches an override on. This one is off, so the error falls through to the
  // action override, which turns Error into Warning.
  Add_Range_Override({0, false, 3096, 3096, ErrorAction::Ignore});
  Add_Action_Override({0, true, ErrorAction::Error, ErrorAction::Warning});
  EXPECT_EQ(Raise_Runtime_Error(RuntimeError::DivisionByZero), ErrorAction::Warning);
  // Enabled ranges come before action overrides, even when added later, and the first that matches
  // wins, so Fatal below is not reached. Message shows the text without a prefix and returns
  // Ignore to the caller.
  Add_Range_Override({0, true, 3000, 3100, ErrorAction::Message});
  Add_Range_Override({0, true, 3096, 3096, ErrorAction::Fatal});
  EXPECT_EQ(Raise_Runtime_Error(RuntimeError::DivisionByZero), ErrorAction::Ignore);
  // While errors are suspended even this one returns Ignore and leaves no line.
  Suspend_Runtime_Errors();
  EXPECT_EQ(Raise_Runtime_Error(RuntimeError::NotAProgram), ErrorAction::Ignore);
  EXPECT_THAT(Taken(), ElementsAre(StartsWith("Warning:Division"), StartsWith("Division")));
}

TEST_F(Errors, TextsFollowTheLanguageAndTheirMarks) {
  Start();
  Lines tips;
  // ValueRequired is shown as a tip and so is absent from the recorded lines.
  Window_Hooks().showTip = [&](std::string_view text) { tips.emplace_back(text); };
  Set_Language(Language::Spanish);
  Raise_Runtime_Error(RuntimeError::NumberTruncated);
  Raise_Runtime_Error(RuntimeError::ValueRequired);
  Raise_Runtime_Error(RuntimeError{16002});
  // The percent signs belong to the argument and must come out as they are, not be read as a
  // format.
  Report_Error_Fmt(RuntimeError::ModuleNotOpened, "100%s%n~.fed");
  EXPECT_THAT(Taken(), ElementsAre(StartsWith("Advertencia:"), HasSubstr("(16002) Indefinido."),
                                   HasSubstr("100%s%n~.fed")));
  EXPECT_THAT(tips, ElementsAre(Get_Error_Text(RuntimeError::ValueRequired)));
}

TEST_F(Errors, TheRingGivesUpItsOldestLineFirst) {
  // The ring holds 32 lines, so the 33rd pushes out linea 1. Taking a line removes linea 2, and
  // Last_Message_Line then shows the oldest that is left.
  for (int line = 1; line <= 33; ++line) Add_Message_Line("linea " + std::to_string(line), 4);
  EXPECT_THAT(Take_Message_Line(), testing::EndsWith("(4) linea 2"));
  EXPECT_THAT(Last_Message_Line(), testing::EndsWith("linea 3"));
}

TEST_F(Errors, AMessageFileThatIsCutShortKeepsWhatItHas) {
  // Half the file still has the action of this error but no longer its text; 17 bytes do not even
  // give a first group.
  const std::string whole = test::Read_File(installation_ / "werrors.drv");
  const MessageFile file(whole.substr(0, whole.size() / 2));
  EXPECT_EQ(file.Action(Error_Number(RuntimeError::NotAProgram), 0), ErrorAction::Fatal);
  EXPECT_EQ(file.Text(Error_Number(RuntimeError::NotAProgram), Language::English, 1024),
            std::nullopt);
  EXPECT_EQ(MessageFile(whole.substr(0, 17)).FirstGroup(1), std::nullopt);
}

TEST_F(Errors, MisusedScratchBuffersAreReported) {
  Start();
  {
    ScratchScope scope("largo");
    // Together 2,800,000 bytes from one scope, which must be served without a report.
    for (int i = 0; i < 40; ++i) std::ranges::fill(Take_Scratch(scope, 70000), 'x');
  }
  EXPECT_THAT(Taken(), IsEmpty());
  {
    ScratchScope scope("desborda");
    const std::span<char> buffer = Take_Scratch(scope);
    // Writes one byte past the end on purpose; the damage is noticed once the scope is closed, and
    // the report carries the scope's name.
    buffer.data()[buffer.size()] = 'x';
    Take_Scratch2(scope);
    // Taken under a name and not through the scope, so the scope's end does not release it and the
    // later check finds it.
    Take_Scratch2_For("olvida");
  }
  EXPECT_THAT(Taken(),
              ElementsAre(Reported(RuntimeError::FirstPoolOverrun), HasSubstr("desborda")));
  Check_Scratch_Pools();
  EXPECT_THAT(Taken(), ElementsAre(Reported(RuntimeError::SecondPoolNotReleased)));
}

}  // namespace
}  // namespace kiv::builder
