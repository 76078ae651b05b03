/*
 * Turns a snapshot of the panel, the output controls and the tool indicators into the bytes of a
 * workflow settings file, and writes bytes like these to a new file. workflowSnapshot copies the
 * inputs. workflowFileBytes then appends fixed sections in a fixed order through TlineWriter,
 * which checks every line with requireSingleLine before adding CR LF, so one bad value stops the
 * whole file. createNewFile only ever creates a fresh file, and removes it again when writing
 * fails.
 */
#include "app/core/workflowWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "app/core/adjustmentPanelModel.h"
#include "app/core/vantorellProcessorU.h"
#include "platform/rtl/SysUtils.h"

namespace glimora {

namespace {

std::string TF(bool value) { return value ? "TRUE" : "FALSE"; }
std::string n(int64_t value) { return rtl::IntToStr(value); }

class TlineWriter {
public:
    void add(const std::string& line) {
        // The key before "=" names the value in the error: "watermarkImage=a\nb" fails as "value
        // of watermarkImage". A section header has no "=", so it is named whole.
        requireSingleLine(line, "value of " + line.substr(0, line.find('=')));
        bytes_ += line;
        bytes_ += "\r\n";
    }
    void add(std::initializer_list<std::string> lines) {
        for (const auto& line : lines) add(line);
    }
    // Moves the buffer out; the writer is not used after this call.
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

bool shownInUse(const TindicatorStates& indicators, const char* section) {
    const auto it = indicators.find(section);
    // A section missing from the indicators counts as not in use.
    return it != indicators.end() && indicatorInUse(it->second);
}

std::string tiffLine(TiffCompressionChoice choice) { return "tiffcompression=" + tiffCompressionKeyText(choice); }

void writeColourManagement(const TworkflowSnapshot& s, const TfileExists& fileExists, TlineWriter& out) {
    const auto& c = s.controls;
    out.add("[ColorManagement]");
    // Three cases. An sRGB target uses the profile shipped in the program folder, chosen by the
    // black-point box. Otherwise a chosen profile is used only when fileExists still finds it.
    // Otherwise the key is written with an empty value.
    if (c.targetIsSRGB)
        out.add("iccprofile=" + s.programFolderWithSlash + shippedSRGBProfile(c.blackPointBox));
    else if (!s.outputICCprofileFile.empty() && fileExists(s.outputICCprofileFile))
        out.add("iccprofile=" + s.outputICCprofileFile);
    else
        out.add("iccprofile=");
    out.add("renderingIntent=" + intentWithBlackPreservation(s.renderingIntent, c.blackPreservation));
    // Without the box the key is left out, not written as FALSE.
    if (c.blackPointBox) out.add("useBlackPoint=TRUE");
}

void writeGlimoraSection(const TworkflowSnapshot& s, TlineWriter& out) {
    const auto& c = s.controls;
    out.add("[Glimora]");
    out.add("batchFormat=" + c.extensionLabel);
    // The output folder is written only when the batch does not write into the input folder.
    if (!c.inputFolderChoice) out.add("batchOutput=" + c.folderBoxText);
    static const std::pair<const char*, const char*> tools[] = {
        {"color", "useColorTools"},     {"rotate", "useRotateTools"},   {"resize", "useResizeTools"},
        {"sharpen", "useSharpenTools"}, {"noise", "useDenoiseTools"},   {"bw", "useBWTools"},
        {"watermark", "useWatermarkTools"}};
    // Only tools in use get their key, as TRUE; the other keys are left out.
    for (const auto& [section, key] : tools)
        if (shownInUse(s.indicators, section)) out.add(std::string(key) + "=TRUE");
    if (c.targetIsSRGB) out.add("useSrgb=TRUE");
    if (s.r.usm) out.add("useUSM=TRUE");
    if (s.useCMS) out.add("useCOLORMANAGEMENT=TRUE");
    out.add("eqBOX=" + s.currentEqBox);
    if (s.automaticSwitchOn) out.add("automaticSwitch=TRUE");
}

}  // namespace

void requireSingleLine(std::string_view text, const std::string& what) {
    // The explicit length 3 puts the NUL into the set; a view built from the literal alone would
    // stop before it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw EunsafeText("The " + what + " holds a line break or a NUL character and cannot be written.");
}

TworkflowSnapshot workflowSnapshot(const TadjustmentPanelModel& panel, const TindicatorStates& shownIndicators,
                                   const ToutputControls& controls, const ToutputAdjustments& outputs,
                                   const std::string& outputICCprofileFile, const std::string& programFolderWithSlash) {
    TworkflowSnapshot s;
    s.r = panel.adjustmentsValues;
    s.currentEqBox = panel.current_eq_box;
    s.automaticSwitchOn = panel.automatic_color_correction_used;
    s.controls = controls;
    s.useCMS = outputs.useCMS;
    s.renderingIntent = outputs.renderingIntent;
    s.outputICCprofileFile = outputICCprofileFile;
    s.indicators = shownIndicators;
    s.programFolderWithSlash = programFolderWithSlash;
    return s;
}

std::string workflowFileBytes(const TworkflowSnapshot& s, const TfileExists& fileExists) {
    const Tadjustments& r = s.r;
    const auto& c = s.controls;
    // The quality box holds a whole number; its text goes in as that
    // number, whatever formatting the box used.
    const int32_t quality = rtl::StrToInt(rtl::Trim(c.qualityBoxText));

    TlineWriter out;
    // autoWB and colorCastRemove both carry automaticWB, autoExposure and automaticLuminosity both
    // carry automaticExposure, and intensity also fills colorCastRemoveLevel.
    out.add({"[ColorCorrection]", "autoWB=" + TF(r.automaticWB), "colorCastRemove=" + TF(r.automaticWB),
             "autoExposure=" + TF(r.automaticExposure), "automaticLuminosity=" + TF(r.automaticExposure),
             "intensity=" + n(r.intensity), "colorCastRemoveLevel=" + n(r.intensity)});
    const int32_t bands[] = {r.eq1, r.eq2, r.eq3, r.eq4, r.eq5, r.eq6, r.eq7, r.eq8, r.eq9, r.eq10};
    // Keys eq1 to eq10 take bands[0] to bands[9].
    for (int band = 0; band < 10; ++band) out.add("eq" + n(band + 1) + "=" + n(bands[band]));
    out.add({"exposure=" + n(r.exposure), "contrast=" + n(r.contrast)});

    out.add({"[DynamicsEnhancement]", "DoDynamicsEnhancement=" + TF(r.dynamicsEnhancements),
             std::string("DynamicsContrast=") + (r.dynamicsEnhancementsDarkShadows ? "DEEP" : "FLAT"),
             "DynamicsBlur=" + n(r.dynamicsEnhancementsBlur), "DynamicsLevel=" + n(r.intensity)});
    // The editor adds the manual reconstruction to the automatic exposure;
    // without these keys the engine program would leave it out.
    if (manualReconstructionOn(r.automaticExposure, r.intensity))
        out.add({"[reconstructdarklightcolors]", "reconstruct_dark=TRUE", "reconstruct_light=TRUE",
                 "reconstruct_light_manual_level=" + n(ManualReconstructionLightLevel),
                 "reconstruct_dark_manual_level=" + n(ManualReconstructionDarkLevel)});
    // This section is always written; both keys follow automaticExposure, and the percentiles are
    // fixed.
    out.add({"[autoreconstructdarklightcolors]", "auto_reconstruct_dark=" + TF(r.automaticExposure),
             "auto_reconstruct_light=" + TF(r.automaticExposure), "reconstruct_dark_percentile=0.2",
             "reconstruct_light_percentile=0.1"});

    if (r.convertToBW)
        out.add({"[BlackWhite]", "bwconvert=TRUE", "bwred=" + n(r.BWred), "bwgreen=" + n(r.BWgreen),
                 "bwblue=" + n(r.BWblue), "bwcontrast=" + n(r.BWcontrast)});
    if (r.addwatermark)
        out.add({"[Watermark]", "addWatermark=TRUE", "watermarkImage=" + r.watermarkfile,
                 "watermarkPos=" + r.watermarkPOS, "watermarkOpacity=" + n(r.watermarkOpacity),
                 "watermarkScale=" + TF(r.watermarkFit)});
    // [Resolution] is written only with a resize and a dpi other than 0.
    if (r.resize) {
        out.add({"[Resize]", "xsize=" + n(r.xSize)});
        if (r.dpi != 0) out.add({"[Resolution]", "dpi=" + n(r.dpi)});
    }
    // The file turns the other way round than the panel.
    if (r.rotate != 0) out.add({"[Rotate]", "angle=" + n(-int64_t(r.rotate))});
    if (r.straigthen != 0) out.add({"[Straighten]", "strAngle=" + n(-int64_t(r.straigthen))});
    // The [Flip] header is written even when neither key follows it.
    out.add("[Flip]");
    if (r.mirror) out.add("horizontal=TRUE");
    if (r.flip) out.add("vertical=TRUE");
    out.add({"[Sharpen]", "sharpness=" + n(r.automaticSharpen), "[Soften]", "softness=" + n(r.blur), "[DeNoise]",
             "deNoiseAmount=" + n(r.denoise)});
    if (r.usm)
        out.add({"[UnSharpMask]", "usmAmount=" + n(r.usmAmount), "usmRadius=" + n(r.usmRadius),
                 "usmThreshold=" + n(r.usmThreshold)});
    // The colour management section appears only when colour management is in use.
    if (s.useCMS) writeColourManagement(s, fileExists, out);
    out.add({"[JpegSettings]", "jpegquality=" + n(quality), "jpegoptimized=" + TF(c.optimized),
             "jpegprogressive=" + TF(c.progressive), "[TiffSettings]", tiffLine(c.tiffCompression)});
    writeGlimoraSection(s, out);
    return out.take();
}

void createNewFile(const std::string& path, std::string_view bytes, mode_t mode) {
    // O_CREAT with O_EXCL fails when the name exists, and O_NOFOLLOW makes it fail for a link too;
    // the umask can narrow mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throw rtl::EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR
        // retries the same step.
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += size_t(step);
    }
    // A failing close is reported only when no write failed, so the error named is always the
    // first one.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        throw rtl::EFCreateError("Cannot write file \"" + path + "\". " + std::strerror(error));
    }
}

}  // namespace glimora
