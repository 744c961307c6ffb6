/*
 * Registers CVentanaControlCampo as the class that serves ControlKind::Field.
 */
#include "kiv/controls/field/install.h"

#include "kiv/controls/field/campo.h"
#include "kiv/forms/control_factory.h"

namespace kiv {

void Install_Fields() { Register_Control<CVentanaControlCampo>(ControlKind::Field); }

}  // namespace kiv
