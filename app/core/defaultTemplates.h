#pragma once
// The default workflow templates that ship beside the program: each a
// colour-correction state of the panel, written by the workflow writer at
// build time.
#include <string>

#include "app/core/workflowWriter.h"

namespace glimora {

// The state of the default template of that file name (one of
// defaultTemplateNames); throws std::out_of_range for any other name.
TworkflowSnapshot defaultTemplateSnapshot(const std::string& fileName);

}  // namespace glimora
