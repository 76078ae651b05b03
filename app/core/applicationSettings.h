#pragma once
// The per-user settings store: text values under one section in a small
// SQLite file. Every operation opens the file, does its one thing and
// closes it again, so two running copies of the program can share it.
#include <string>

namespace glimora {

class TapplicationSettings {
public:
    // The folder <application data>/Vantorell/<name>/ is created here when
    // missing (quietly: a failure shows at the first operation); the file
    // itself only at the first operation.
    TapplicationSettings(const std::string& name, bool userSettings);

    std::string applicationName;
    std::string SettingsDirectory;  // with trailing "/"
    std::string settingsFilename;   // SettingsDirectory + name + "Settings.db"

    // Key names compare without letter case. A missing key and an empty
    // value both read as defaultValue. Failures throw rtl::EInOutError.
    std::string settingValue(const std::string& name, const std::string& defaultValue);
    void setValue(const std::string& name, const std::string& value);
    // Removes every section and key of the file.
    void clearSettings();
};

}  // namespace glimora
