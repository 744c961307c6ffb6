// How a second start, and the scheduler, find a running application: it holds a name made of its
// instance name and its main window's title, and answers a few messages from other processes.
#pragma once

#include <string>

namespace kiv {

void Install_Single_Instance();

// From QZNAME, or the file "nombre.app". Empty without either, and until the first window opens.
const std::string& Instance_Name();

}  // namespace kiv
