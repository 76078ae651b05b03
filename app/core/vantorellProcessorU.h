#pragma once
// The editor's single entry to the correction engine, which runs in this
// process. Callers address every adjustment by its text key; setEngineSetup
// maps the whole adjustment table onto the engine's settings record in a
// fixed order, and setOutputSetup hands the output keys to the engine's
// output options.
#include <memory>
#include <string>
#include <vector>

#include "app/core/photoProcessor.h"
#include "app/core/workflowu.h"
#include "engine/vantorellEngineV4.h"

namespace glimora {

class TvantorellProcessor : public IphotoProcessor {
public:
    // "kitbench": the engine in command-line mode; "glimora": interactive
    // mode with isglimora set; any other word: interactive mode.
    explicit TvantorellProcessor(const std::string& vantorellApp);

    std::string status() const { return currentStatus; }
    void initWithDefaults() override;
    void initWithConfigfile(const std::string& filename);
    void setValue(const std::string& adjustment, const std::string& value) override;
    std::string value(const std::string& adjustment) const override { return workflow->adjustmetValue(adjustment); }
    void openImageFile(const std::string& filename) override;
    void saveImageFile(const std::string& filename) override;
    bool isOKfile(const std::string& filename) override;
    void setEngineSetup() override;
    void setOutputSetup() override;
    void processImageFile() override;
    std::string inputFileType() const override;
    void needFreshImage() override;

    engine::TEngineSettings& engineSettings() override { return engine->settings; }
    const imagepack::TBitmap& originalBitmap() const override;
    const imagepack::TBitmap& editedBitmap() const override;
    int32_t currentDPI() const override;
    int32_t orgXsize() const override { return engine->orgXsize; }
    int32_t orgYsize() const override { return engine->orgYsize; }
    int32_t orgDPI() const override { return engine->orgDPI; }
    const Exiv2::ExifData& exif() const override;

private:
    std::string currentStatus;
    std::unique_ptr<TworkFlow> workflow;

public:
    std::unique_ptr<::engine::TVantorellEngine> engine;
    std::vector<std::string> inputFileDetails;
    std::vector<std::string> adjustmentsDetails;
    std::vector<std::string> outputFileDetails;

private:
    void setColorCorrectionSettings();
    void setResizeSettings();
    void setRotateSettings();
    void setStraightenSettings();
    void setFlipSettings();
    void setCropSettings();
    void setSharpenSettings();
    void setSoftenSettings();
    void setDenoiseSettings();
    void setUnsharpMaskSettings();
    void setMotionBlurSettings();
    void setBlackWhiteSettings();
    void setWatermarkSettings();
    void setColorManagementSettings();
    void setXmpSettings();
    void setJpegSettings();
    void setTiffSettings();

    bool readBool(const std::string& key) const;
    int32_t readInt(const std::string& key) const;
    int32_t readRounded(const std::string& key) const;
    bool isText(const std::string& key, const char* text) const { return workflow->adjustmetValue(key) == text; }
    void line(std::string text) { adjustmentsDetails.push_back(std::move(text)); }
};

// The manual reconstruction of dark and light colours that the in-process
// correction adds to the automatic exposure: on with it, unless the
// intensity is 0, at these levels. The workflow writer writes the same into
// the file, so that a batch gives the pixels the editor shows.
inline constexpr int32_t ManualReconstructionDarkLevel = 15;
inline constexpr int32_t ManualReconstructionLightLevel = 15;
bool manualReconstructionOn(bool automaticExposure, int32_t intensity);

// The editor's processor: interactive engine, the editor's software name in
// the files it writes, the image pack's own colour management off.
std::unique_ptr<TvantorellProcessor> makeGlimoraProcessor();

}  // namespace glimora
