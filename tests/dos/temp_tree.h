#pragma once

// A fresh host directory per test, with helpers to fill it and a Dos over it.

#include "pc/dos/dos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace pc::dos::testing {

namespace fs = std::filesystem;

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dos_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        top_ = fs::canonical(pattern);
    }
    void TearDown() override {
        std::error_code ec;
        // Read-only files and directories left by a test must not stop the clean-up.
        for (auto& entry : fs::recursive_directory_iterator(top_, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(top_, ec);
    }

    // A host path below the test's directory.
    fs::path host(const std::string& relative) const { return top_ / relative; }

    void make_dir(const std::string& relative) const { fs::create_directories(host(relative)); }
    void make_file(const std::string& relative, const std::string& contents = "x") const {
        fs::create_directories(host(relative).parent_path());
        std::ofstream(host(relative), std::ios::binary) << contents;
    }
    static std::string read_host(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A Dos with drive C: on host "c" (made if missing) and the given start directory.
    std::unique_ptr<Dos> make_dos(const std::string& start = "C:\\", const std::string& path = "") {
        make_dir("c");
        DosConfig config;
        config.drives.push_back({'C', {host("c")}});
        config.start_directory = start;
        config.path = path;
        return std::make_unique<Dos>(config);
    }

    fs::path top_;
};

} // namespace pc::dos::testing
