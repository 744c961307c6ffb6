// Skins, which override the system colours, and the private fonts (docs/skins.md).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "kiv/toolkit/colour.h"

namespace kiv {

// Reads "corvaneskin.cfg", unless a skin is loaded already, and "corvanefont.cfg".
void Init_Skin_And_Fonts();

// "file" or "file(section)"; a relative file lies in the system directory.
void Load_Skin(std::string_view skin);

bool Skin_Is_Loaded();

// Grows with every skin that is loaded.
int32_t Skin_Generation();

// The listener runs after each load, once System_Colours() has changed.
void On_Skin_Loaded(std::function<void()> listener);

// The colours of a section of the current skin, for one window. None when there is no such section.
std::optional<SystemColourTable> Get_Skin_Schema(std::string_view section);

void Release_Skin_And_Fonts();

}  // namespace kiv
