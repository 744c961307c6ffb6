// The texts of the engine's own windows.
#pragma once

#include <QString>

namespace kiv::repgen {

struct IfrxResources {
  QString Text(const char* spanish, const char* inEnglish) const {
    return english ? inEnglish : spanish;
  }

  bool english = false;
};

}  // namespace kiv::repgen
