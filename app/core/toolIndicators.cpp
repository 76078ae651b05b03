/*
 * Turns an adjustments record and the panel locks into one indicator per tool section, and maps
 * each indicator to the bitmap resource that draws it. computeIndicators decides per section
 * whether the adjustment is in use, then lockable adds the locked variant for the sections that
 * have a lock; crop and red eye go through unlockable and never show a locked state.
 */
#include "app/core/toolIndicators.h"

namespace glimora {

const char* indicatorResource(Tindicator state) {
    switch (state) {
    case Tindicator::InUse: return "BitmapObject3";
    case Tindicator::NotInUse: return "BitmapObject2";
    case Tindicator::InUseLocked: return "BitmapObject1";
    case Tindicator::NotInUseLocked: return "BitmapObject4";
    }
    // Reached only for a value outside the four enumerators; it falls back to the not-in-use
    // picture.
    return "BitmapObject2";
}

namespace {

Tindicator lockable(bool inUse, bool locked) {
    if (locked) return inUse ? Tindicator::InUseLocked : Tindicator::NotInUseLocked;
    return inUse ? Tindicator::InUse : Tindicator::NotInUse;
}

Tindicator unlockable(bool inUse) { return inUse ? Tindicator::InUse : Tindicator::NotInUse; }

// Colour counts as in use only when intensity is non-zero, so at intensity 0 a band or an
// automatic switch alone leaves the section not in use; the processor's colour mapping likewise
// turns its automatic corrections off at intensity 0.
bool colourInUse(const Tadjustments& r) {
    const bool anyBand = r.eq1 || r.eq2 || r.eq3 || r.eq4 || r.eq5 || r.eq6 || r.eq7 || r.eq8 || r.eq9 || r.eq10;
    return r.intensity != 0 &&
           (r.automaticWB || r.automaticExposure || r.dynamicsEnhancements || r.exposure || r.contrast || anyBand);
}

}  // namespace

TindicatorStates computeIndicators(const Tadjustments& r, const std::map<std::string, bool>& locks) {
    // A group missing from the locks map counts as unlocked.
    const auto locked = [&](const char* group) {
        const auto it = locks.find(group);
        return it != locks.end() && it->second;
    };
    TindicatorStates states;
    states["color"] = lockable(colourInUse(r), locked("color"));
    states["rotate"] = lockable(r.rotate != 0 || r.straigthen != 0 || r.flip || r.mirror, locked("rotate"));
    states["resize"] = lockable(r.resize, locked("resize"));
    states["crop"] = unlockable(r.crop);
    states["sharpen"] = lockable(r.usm || r.automaticSharpen > 0, locked("sharpen"));
    // Noise without reduction shows the plain state even when locked.
    states["noise"] = r.denoise > 0 ? lockable(true, locked("denoise")) : Tindicator::NotInUse;
    states["redeye"] = unlockable(r.redEyeFix);
    states["bw"] = lockable(r.convertToBW, locked("bw"));
    // The lock is looked up under "addwatermark", not under the section name "watermark".
    states["watermark"] = lockable(r.addwatermark, locked("addwatermark"));
    return states;
}

}  // namespace glimora
