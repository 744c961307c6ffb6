// The records that hang on an ObjectDef.
#pragma once

#include "qz/program/format/layout.h"

namespace kiv {

struct ChartDef;
struct KeyEntry;
struct MenuDef;

void Describe(Layout& at, KeyEntry& key);
void Describe(Layout& at, MenuDef& menu);
void Describe(Layout& at, ChartDef& chart);

}  // namespace kiv
