#pragma once
// The state each section of the tool list shows: whether its adjustment is
// in use and whether its values are locked. The workflow writer reads the
// same states to decide which tool sections a file switches on.
#include <map>
#include <string>

#include "app/core/adjustmentsValuesU.h"

namespace glimora {

enum class Tindicator { InUse, NotInUse, InUseLocked, NotInUseLocked };

// The bitmap resource that shows the state ("BitmapObject1" .. "4").
const char* indicatorResource(Tindicator state);
inline bool indicatorInUse(Tindicator state) { return state == Tindicator::InUse || state == Tindicator::InUseLocked; }

// Section names of the tool list whose indicator follows the adjustments.
inline constexpr const char* IndicatorSections[] = {"color",  "rotate", "resize", "crop",     "sharpen",
                                                   "noise", "redeye", "bw",     "watermark"};

// locks: by panel group name ("color", "rotate", "resize", "sharpen",
// "denoise", "bw", "addwatermark"); crop and red eye have no lock.
using TindicatorStates = std::map<std::string, Tindicator>;
TindicatorStates computeIndicators(const Tadjustments& r, const std::map<std::string, bool>& locks);

}  // namespace glimora
