// A test fixture that points a fresh registry at the stand-in, gives it an answers folder and
// a call log, and makes a KezLibrary on it.
#pragma once
#include "library/KezLibrary.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class StandInFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() /
               ("modkez-standin-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "registry");
        fs::create_directories(dir_ / "answers");
        ::setenv("MOD_KEZ_REGISTRY", (dir_ / "registry").c_str(), 1);
        ::setenv("KEZRON_SIM_ANSWERS", (dir_ / "answers").c_str(), 1);
        ::setenv("KEZRON_SIM_LOG", (dir_ / "sim.log").c_str(), 1);
        auto key = Mod::Platform::RegistryKey::create(Mod::Platform::Hive::LocalMachine,
                                                      u"Software\\CORVANE\\PLOVA\\Global");
        std::u16string folder;
        for (char c : std::string(MODKEZ_SIM_FOLDER))
            folder += static_cast<char16_t>(c);
        key->writeString(u"SharedPath", folder);
        library_ = std::make_unique<KezLibrary>();
    }
    void TearDown() override {
        library_.reset();
        ::unsetenv("KEZRON_SIM_ANSWERS");
        ::unsetenv("KEZRON_SIM_LOG");
        ::unsetenv("MOD_KEZ_REGISTRY");
        std::filesystem::remove_all(dir_);
    }

    // Writes a file of the answers folder (`<command>.xml`, `.status`, `.delay`).
    void answer(const std::string& file, const std::string& text) {
        std::ofstream(dir_ / "answers" / file) << text;
    }
    void removeAnswer(const std::string& file) { std::filesystem::remove(dir_ / "answers" / file); }
    // The stand-in's call log so far.
    std::string log() const {
        std::ifstream in(dir_ / "sim.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::unique_ptr<KezLibrary> library_;
};
