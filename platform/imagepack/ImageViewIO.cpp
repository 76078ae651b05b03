// File input and output of the layered view.
#include "ImageIO.h"
#include "ImageView.h"

namespace imagepack {

// If loading throws, neither the layer nor its other properties change; name, opacity and blend
// are kept on success.
void TImageView::loadFromFile(const std::string& path) {
    TBitmap loaded = loadImageFile(path, params_);
    TImageLayer& target = currentLayer();
    target.bitmap = std::move(loaded);
    target.posX = target.posY = 0;
}

void TImageView::saveToFile(const std::string& path) {
    const TFileType type = fileTypeForExtension(path);
    // A PSD extension writes every layer; any other goes through saveImageFile, which throws for
    // ioUnknown.
    if (type == ioPSD)
        saveToFilePSD(path);
    else
        saveImageFile(path, bitmap(), params_, type);
}

void TImageView::saveToFileJpeg(const std::string& path) { saveImageFile(path, bitmap(), params_, ioJPEG); }
void TImageView::saveToFileTiff(const std::string& path) { saveImageFile(path, bitmap(), params_, ioTIFF); }
void TImageView::saveToFilePng(const std::string& path) { saveImageFile(path, bitmap(), params_, ioPNG); }
void TImageView::saveToFileBMP(const std::string& path) { saveImageFile(path, bitmap(), params_, ioBMP); }

void TImageView::saveToFilePSD(const std::string& path) {
    std::vector<const TImageLayer*> all;
    // The pointers stay valid because the layers are not changed while the file is written.
    for (const TImageLayer& l : layers_) all.push_back(&l);
    saveLayeredPsd(path, all, params_);
}

}  // namespace imagepack
