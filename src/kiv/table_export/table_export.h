// The export button of a record block: the table as the grid shows it, into a spreadsheet through
// the export queue. GUI thread only; it runs the program's export events and shows boxes.
#pragma once

namespace kiv {

class CVentanaControlBloque;

// Answers 1 when the export went through or ended on a failure of the queue, 0 when the user or the
// program declined it.
int Export_Table(CVentanaControlBloque& block);

// Gives the blocks their export button.
void Install_Table_Export();

}  // namespace kiv
