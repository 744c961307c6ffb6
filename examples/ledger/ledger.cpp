// The ledger on a keyed file.
#include "ledger_work.h"

int main(int argc, char** argv) {
  kiv::builder::ProgramBuilder program("ledger");
  kiv::builder::Write_Ledger(program, kiv::StorageKind::Keyed);
  return kiv::builder::Sample_Main(argc, argv, program);
}
