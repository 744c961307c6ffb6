#pragma once

namespace kiv {

// Registers the built-in function SELECCIONAR_ARCHIVOS.
void Install_File_Dialog();

}  // namespace kiv
