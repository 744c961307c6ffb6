#pragma once

namespace kiv {

// Serves "BAJAR", "SUBIR" and "REVISAR DIRECTORIO", and the files that other nodes send.
void Install_File_Transfer();

}  // namespace kiv
