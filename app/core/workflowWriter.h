#pragma once
// The workflow settings file as the editor writes it, for a batch and as a
// workflow template: the panel's record and switches, the output options
// and the tool indicators as last shown, turned into the file's bytes. The
// engine program reads the same file; the section "[Glimora]" is the
// editor's own and the engine skips it.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/core/adjustmentsValuesU.h"
#include "app/core/colorPresets.h"
#include "app/core/outputAdjustmentsValuesU.h"
#include "app/core/toolIndicators.h"
#include "platform/rtl/Exceptions.h"

namespace glimora {

class TadjustmentPanelModel;

// Everything the file is made of, read at the moment of writing.
struct TworkflowSnapshot {
    Tadjustments r;
    std::string currentEqBox = NeutralEqPreset;
    bool automaticSwitchOn = true;
    ToutputControls controls;
    bool useCMS = false;
    std::string renderingIntent = "PERCEPTUAL";
    std::string outputICCprofileFile;
    TindicatorStates indicators;  // as the tool list shows them
    std::string programFolderWithSlash;
};

TworkflowSnapshot workflowSnapshot(const TadjustmentPanelModel& panel, const TindicatorStates& shownIndicators,
                                   const ToutputControls& controls, const ToutputAdjustments& outputs,
                                   const std::string& outputICCprofileFile, const std::string& programFolderWithSlash);

using TfileExists = std::function<bool(const std::string&)>;

// A value that would break the line structure of a workflow file or a
// batch list (CR, LF or NUL): such a file is never written.
class EunsafeText : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    const char* className() const noexcept override { return "EunsafeText"; }
};
// Throws EunsafeText naming what when the text holds CR, LF or NUL.
void requireSingleLine(std::string_view text, const std::string& what);

// The file's bytes: one item a line, CR LF after every line including the
// last, UTF-8 without a byte-order mark. fileExists decides whether a
// chosen output profile is still there. Throws EunsafeText for a value
// holding a line break, EConvertError for a JPEG quality that is no whole
// number.
std::string workflowFileBytes(const TworkflowSnapshot& snapshot, const TfileExists& fileExists);

// Creates path with the bytes; an existing file (or link) of that name is
// never replaced or followed. mode 0600 keeps the batch's photo paths
// private. Throws EFCreateError naming the file; nothing is left behind
// on failure.
void createNewFile(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace glimora
