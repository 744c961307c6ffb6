#pragma once

namespace kiv {

// Joins published tables and remote files to the record files, the messages and the node links.
void Install_Remote_Records();

}  // namespace kiv
