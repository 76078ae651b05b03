/*
 * Restores the sample layout, the resolution and the metadata to their defaults; every other field
 * keeps its value.
 */
#include "IOParams.h"

#include "PackSettings.h"

namespace imagepack {

void TIOParams::resetInput() {
    samplesPerPixel = 3;
    bitsPerSample = 8;
    setResolution(defaultResolution());
    exif.clear();
    iptc.clear();
    xmpPacket.clear();
    iccProfile.clear();
}

}  // namespace imagepack
