// Running the generator program. Jobs run one after the other, in the order in which they were
// started, on a thread of their own.
#pragma once

#include "rz/generator/data_files.h"
#include "rz/generator/destination.h"

namespace kiv::rz {

struct ReportPicture {
  std::string field;
  std::string file;
};

struct GeneratorJob {
  Destination destination;
  WorkDirectory directory;
  std::string exportName;
  std::vector<ReportPicture> pictures;
  std::string windowTitle;
};

void Start_Generator_Job(GeneratorJob job);

// At shut-down: gives the user time to close the open previews, closes the rest, and waits for
// every job.
void Check_Pending_Reports();

}  // namespace kiv::rz
