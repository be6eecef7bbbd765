#pragma once

// A settings store in a fresh temporary home folder with an in-memory credential store.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/settings/memory_credential_store.h"
#include "core/settings/settings.h"
#include "support/temp_folder.h"

namespace orvanta::test {

// Sets the process's file-creation mask for one scope, so that default permissions are known.
class UmaskScope {
  public:
    explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskScope() { umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

  private:
    mode_t previous_;
};

class SettingsTest : public ::testing::Test {
  protected:
    std::filesystem::path config_dir() const { return home.path() / ".orvanta"; }
    std::filesystem::path config_file() const { return config_dir() / "settings.json"; }
    std::filesystem::path legacy_file() const {
        return home.path() / ".tessaline" / "settings.json";
    }

    SettingsService& settings() {
        if (!service_) {
            service_ = std::make_unique<SettingsService>(home.path(), store);
        }
        return *service_;
    }

    // Puts raw bytes in place as settings.json, as a hand edit or another version would.
    void put_settings(std::string_view bytes) {
        std::filesystem::create_directories(config_dir());
        write_bytes(config_file(), bytes);
    }

    std::string settings_bytes() const { return read_bytes(config_file()); }

    TempFolder home;
    MemoryCredentialStore store;

  private:
    std::unique_ptr<SettingsService> service_;
};

}  // namespace orvanta::test
