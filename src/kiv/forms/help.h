// F1 and Alt+F1. Both first offer the key to the program-wide table.
#pragma once

#include <optional>
#include <string>

namespace kiv {

struct ObjectDef;

// None without a help file, for a name that begins with "?", and when the program took F1.
std::optional<std::string> Get_Help_Topic(const ObjectDef& definition);

// Opens the program's help file at the object's topic, when it has one.
void Show_Help(const ObjectDef& definition);

// Hands the topic to the help generator. Answers as a key table does.
int Show_Context_Help(const ObjectDef& definition);

}  // namespace kiv
