#pragma once

namespace kiv {

// Gives SALVAR_RECUPERAR its work, and forms their part in a restore.
void Install_Window_State();

}  // namespace kiv
