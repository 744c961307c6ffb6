// "EMPAQUETAR" and "DESEMPAQUETAR": they start a job, and its signal resumes the procedure.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv {

void Install_Packing_Statements();

// Runs the success or failure handler of the job that `continuation` names, once.
void Packing_Completed(uint16_t result, std::string_view continuation);

}  // namespace kiv
