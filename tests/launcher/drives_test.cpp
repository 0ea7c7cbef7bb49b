// Where the PC's own drive C: goes when no --drive C= is given.

#include "host/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test, and puts it back afterwards.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        // The old value is copied, because setenv and unsetenv may make the pointer from getenv
        // invalid. An empty optional means that the variable was not set, which is different from
        // set to an empty string.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Env() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DriveC, ComesFromTheUsersOwnDataDirectoryOnly) {
    struct Case {
        // A null pointer means that the variable is not set.
        const char* xdg;
        const char* home;
        std::optional<fs::path> expected;
    };
    // An absolute XDG_DATA_HOME comes first, then .local/share under an absolute HOME. A relative
    // path counts as missing: "relative" with /home/u gives the same result as no XDG_DATA_HOME at
    // all. If neither serves, there is no default.
    const Case cases[] = {
        {"/data", "/home/u", fs::path("/data/vorlinde/drive_c")},
        {nullptr, "/home/u", fs::path("/home/u/.local/share/vorlinde/drive_c")},
        {"relative", "/home/u", fs::path("/home/u/.local/share/vorlinde/drive_c")},
        {nullptr, nullptr, std::nullopt},
        {"", "", std::nullopt},
        {"relative", "also-relative", std::nullopt},
    };
    for (const Case& c : cases) {
        Env xdg("XDG_DATA_HOME", c.xdg);
        Env home("HOME", c.home);
        // Null is replaced by a text, since streaming a null char pointer is undefined.
        EXPECT_EQ(host::default_drive_c(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

TEST(DriveC, WithNoPlaceOfTheUsersOwnTheLauncherSaysWhatToGive) {
    Env xdg("XDG_DATA_HOME", nullptr);
    Env home("HOME", nullptr);
    auto config = host::build_dos_config(host::LaunchOptions{}, false);
    ASSERT_FALSE(config);
    EXPECT_NE(config.error().find("--drive C="), std::string::npos) << config.error();
    EXPECT_NE(config.error().find("HOME"), std::string::npos) << config.error();
    // With a drive C: given, nothing else is needed.
    host::LaunchOptions options;
    // HOME and XDG_DATA_HOME are still unset here, so the given drive alone must be enough.
    options.drives['C'].push_back(fs::temp_directory_path());
    EXPECT_TRUE(host::build_dos_config(options, false));
}

} // namespace
