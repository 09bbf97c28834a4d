// TempSaveArea: a private HOME, save name, bundle folder and working directory for file tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/VorrimakM.h"

// Each test runs in a fresh folder holding "home/" (the HOME) and "assets/" (the bundle), with the save
// name "testgame"; the process's directory, HOME and the cached save prefix are put back afterwards.
class TempSaveArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/runner-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        oldCwd = std::filesystem::current_path();
        const char* home = getenv("HOME");
        hadHome = home != nullptr;
        if (hadHome) oldHome = home;
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/assets");
        ASSERT_EQ(chdir(root.c_str()), 0);
        setenv("HOME", (root + "/home").c_str(), 1);
        Runner_SetProjectName("testgame");
        Platform_FreeSavePrePend();
        SetDefaultWorkingDirectory();
    }

    void TearDown() override
    {
        Platform_FreeSavePrePend();
        Runner_SetProjectName(nullptr);
        if (hadHome) setenv("HOME", oldHome.c_str(), 1); else unsetenv("HOME");
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(root);
    }

    // The save-area folder as the runner names it (ends in one slash).
    std::string SaveDir() const { return root + "/home/.config/testgame/"; }

    static void WriteRaw(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string ReadRaw(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static size_t EntryCount(const std::string& directory)
    {
        size_t count = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(directory)) count++;
        return count;
    }

    std::string root;
    std::filesystem::path oldCwd;
    std::string oldHome;
    bool hadHome = false;
};
