// "ACUMULAR", "DEMARCAR" and "NUMERAR": one field of many records at once, in key order.
//
// Records change in place: their ids stay and nothing is published. The current record is kept. A
// null `set` stands for the whole file in the order of key 1. 3055 for a field of over 40 bytes.
#pragma once

#include "db/memory/file_mem.h"

namespace kiv {

// Running totals and averages. 2506 stops at a source that is no number; 518 for an unknown key.
RuntimeError Accumulate_Column(FileMem& table, const Accumulation& fields, const KeySet* set);

// These answer 510 for an unknown key and 518 for a set that holds no record.
RuntimeError Demarcate_Column(FileMem& table, const Marking& marking, const KeySet* set);
RuntimeError Number_Column(FileMem& table, const Numbering& numbering, const KeySet* set);

}  // namespace kiv
