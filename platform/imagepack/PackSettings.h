#pragma once
// Process-wide settings of the image pack. Both programs set them once at
// start; the engine's black-and-white step changes the grey coefficients
// for the rest of the process. Reads and writes are thread-safe.
#include <cstdint>
#include <string>

namespace imagepack {

// Weights in percent of red, green and blue in a grey value.
struct TGreyCoefficients {
    int32_t red = 21, green = 71, blue = 8;
    friend bool operator==(const TGreyCoefficients&, const TGreyCoefficients&) = default;
};

TGreyCoefficients greyCoefficients();
void setGreyCoefficients(TGreyCoefficients coefficients);

// Colour management of loaded photos. Off (the default, and what both
// programs choose): embedded RGB and grey profiles are kept in the IO
// parameters and the pixels stay as stored. On: RGB pixels are converted
// from their embedded profile to sRGB and the profile is dropped. CMYK is
// converted to sRGB either way.
bool colorManagement();
void setColorManagement(bool on);

// Resolution in dots per inch given to photos that state none (72).
int32_t defaultResolution();
void setDefaultResolution(int32_t dpi);

// On (the default): a CMYK photo's embedded profile is used when it has
// one, else the generic CMYK profile. Off: the generic profile always.
bool useCmykProfile();
void setUseCmykProfile(bool on);

// The generic CMYK profile file; by default "GenericCMYKProfile.icc" in
// the running program's folder. Without a readable file, CMYK converts by
// the plain ink formula.
std::string genericCmykProfilePath();
void setGenericCmykProfilePath(const std::string& path);

// The name written into the EXIF software tag of files the pack writes,
// unless the IO parameters name one of their own.
std::string softwareName();
void setSoftwareName(const std::string& name);

}  // namespace imagepack
