// The fonts of the program's display styles. GUI thread only, after Start_Toolkit.
#pragma once

#include <QFont>
#include <string_view>

namespace kiv {

struct NamedFont {
  QFont font;
  int digitWidth = 0;   // of "8"
  int letterWidth = 0;  // of "N"
};

enum class UndefinedFont { GivesNone, GivesDefault };

// Lives until Free_Named_Fonts. An empty group or style gives the default font.
const NamedFont* Get_Style_Font(std::string_view group, std::string_view style,
                                UndefinedFont undefined = UndefinedFont::GivesDefault);

void Free_Named_Fonts();

}  // namespace kiv
