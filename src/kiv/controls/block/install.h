#pragma once

namespace kiv {

// Lets forms build their record blocks, and statements reach them.
void Install_Record_Blocks();

}  // namespace kiv
