/*
 * Keeps the pack's process-wide settings in one function-local static record guarded by a single
 * mutex. Each public getter and setter goes through readLocked or writeLocked, which name the
 * field by a pointer-to-member. Getters return copies, so a value read stays stable after the lock
 * is released. The CMYK profile path falls back to a file beside the program until one is set.
 */
#include "PackSettings.h"

#include <mutex>
#include <optional>

#include "helpers/HelperFunctions.h"

namespace imagepack {

namespace {

// Every field is read or written only while the mutex is held.
struct TSettingsState {
    std::mutex lock;
    TGreyCoefficients grey;
    bool colorManagement = false;
    int32_t defaultResolution = 72;
    bool useCmykProfile = true;
    std::optional<std::string> genericCmykProfilePath;  // unset: beside the program
    std::string softwareName;
};

TSettingsState& state() {
    // A function-local static is initialised exactly once, even when first reached from several
    // threads.
    static TSettingsState s;
    return s;
}

// Returns by value, so strings and optionals are copied out under the lock instead of referenced.
template <typename T>
T readLocked(T TSettingsState::*field) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    return s.*field;
}

template <typename T>
void writeLocked(T TSettingsState::*field, T value) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    // The value is moved in only after the lock is taken, so readers never see a half-written
    // string.
    s.*field = std::move(value);
}

}  // namespace

TGreyCoefficients greyCoefficients() { return readLocked(&TSettingsState::grey); }
void setGreyCoefficients(TGreyCoefficients c) { writeLocked(&TSettingsState::grey, c); }

bool colorManagement() { return readLocked(&TSettingsState::colorManagement); }
void setColorManagement(bool on) { writeLocked(&TSettingsState::colorManagement, on); }

int32_t defaultResolution() { return readLocked(&TSettingsState::defaultResolution); }
void setDefaultResolution(int32_t dpi) { writeLocked(&TSettingsState::defaultResolution, dpi); }

bool useCmykProfile() { return readLocked(&TSettingsState::useCmykProfile); }
void setUseCmykProfile(bool on) { writeLocked(&TSettingsState::useCmykProfile, on); }

std::string genericCmykProfilePath() {
    auto path = readLocked(&TSettingsState::genericCmykProfilePath);
    // The fallback is computed on every call while unset. Once a path has been set, the setter
    // offers no way back to unset.
    return path ? *path : helpers::programPath("GenericCMYKProfile.icc");
}
void setGenericCmykProfilePath(const std::string& path) {
    writeLocked(&TSettingsState::genericCmykProfilePath, std::optional<std::string>(path));
}

std::string softwareName() { return readLocked(&TSettingsState::softwareName); }
void setSoftwareName(const std::string& name) { writeLocked(&TSettingsState::softwareName, name); }

}  // namespace imagepack
