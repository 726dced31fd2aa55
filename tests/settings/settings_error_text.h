// The settings tests' way of looking at a refusal.
#pragma once

#include <functional>
#include <string>

#include "settings/settings_store.h"

namespace settingstest {

// The text of the SettingsError that `action` raises, or "" when none.
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const settings::SettingsError& error) {
        return error.what();
    }
    return "";
}

}  // namespace settingstest
