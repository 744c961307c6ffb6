/*
 * Builds the desk, its quote feed and main window, then runs Sample_Main.
 */
#include "desk.h"

int main(int argc, char** argv) {
  using namespace kiv::builder;
  ProgramBuilder program("mesa");
  Desk desk = Open_Desk(program);
  Receive_Quotes(desk);
  Main_Window(desk).OpenAtStart();
  return Sample_Main(argc, argv, program);
}
