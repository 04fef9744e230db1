// A fresh temporary folder made the current directory for one test, and
// small helpers to write and read files in it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "FILES.h"

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // mkdtemp overwrites the X's in place, so this must be a writable array, and dir_ is
        // copied from it afterwards.
        char pattern[] = "/tmp/vosk-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        CloseAllFiles();
        // Step out before the folder is deleted, so that the next test does not start in a
        // directory that is gone.
        std::filesystem::current_path(previous_);
        std::error_code ec;
        // A test may have taken away write permission, without which the folder's entries cannot
        // be removed.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};
