/*
 * Holds one host pointer, which it does not own; asking for it while unset throws
 * std::logic_error.
 */
#include "qz/program/program_host.h"

#include <stdexcept>

namespace kiv {
namespace {

ProgramHost* programHost = nullptr;

}  // namespace

void Set_Program_Host(ProgramHost* host) { programHost = host; }

ProgramHost& Program_Host() {
  if (programHost == nullptr) throw std::logic_error("no program host is set");
  return *programHost;
}

}  // namespace kiv
