#pragma once
// The adjustment lines the engine program prints for a settings file that
// sets nothing (every key at its default), as the engine prints them.
#include <string>

namespace enginetest {

inline const std::string DefaultAdjustmentLines =
    "Automatic Lumiosity Enhancer : Enabled\n"
    "Automatic Color Cast Remover : Enabled\n"
    "Automatic Color Cast Remover level : 100 %\n"
    "Automatic Dynamics Enhancer : Enabled\n"
    "Dynamics Enhancer level : 100 %\n"
    "Dynamics Enhancer blur : 9 pixels\n"
    "Dynamics Contrast : High Contrast\n"
    "Exposure Boost : Disabled\n"
    "Automatic color correction : Enabled\n"
    "Correction intensity : 100 %\n"
    "Color-EQ : 0 0 0 0 0 0 0 0 0 0\n"
    "Exposure : 0 \n"
    "Contrast : 0 \n"
    "Color Grading Filter Disabled: : \n"
    "\n";

}  // namespace enginetest
