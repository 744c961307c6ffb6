// A small editor for templates: views are moved, resized and given texts and fonts, bands heights.
#pragma once

#include "platform/paths.h"
#include "repgen/engine/report_template.h"
#include "repgen/engine/resources.h"

namespace kiv::repgen {

// Returns when its user closes it. SIGTERM is ignored meanwhile: it would lose unsaved work.
void Show_Designer(ReportTemplate& design, const fs::path& file, const IfrxResources& resources);

}  // namespace kiv::repgen
