#include "entry_form.h"

namespace kiv::builder {
namespace {

// A program that sets a list's width in characters gets the width that a list of that many
// characters takes in the list's own font, not that many cells of the form.
TEST_F(EntryForm, AListSetToAWidthInCharactersIsAsWideAsAListOfThatWidth) {
  constexpr int kInCharacters = 1;
  const auto wide = Field(Text("ciudad", 30)).List({{"SAN JOSE"}, {"ARICA"}});
  const auto narrow = Field(Text("pais", 4)).List({{"CR"}, {"CL"}});
  Open();
  const int wanted = app->Widget(wide).width();
  ASSERT_LT(app->Widget(narrow).width(), wanted);
  Send(narrow, {VWM_SET_WIDTH, kInCharacters, 30});
  EXPECT_EQ(app->Widget(narrow).width(), wanted);
}

}  // namespace
}  // namespace kiv::builder
