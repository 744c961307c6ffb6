#include "qz/builtins/builtins.h"

namespace kiv {

void Install_Builtins() {
  Install_Text_Builtins();
}

}  // namespace kiv
