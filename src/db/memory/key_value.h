// The order of a memory file's keys.
//
// A key value is turned once into a KeyValue, whose plain byte order is the key's order, so that a
// search compares nothing but bytes.
#pragma once

#include <string>
#include <string_view>

#include "qz/program/file_def.h"

namespace kiv {

using KeyValue = std::string;

// What stands for the bytes that a partial value lacks.
enum class KeyFill {
  Zeros,
  Low,   // before every value that begins with those given
  High,  // after every one
};

// `value` holds the key's segments, joined; bytes beyond them are ignored.
KeyValue Make_Key_Value(const KeyDef& key, std::string_view value, KeyFill fill = KeyFill::Zeros);

}  // namespace kiv
