// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace velmora {

class TempFolder {
public:
    TempFolder() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "velmora_";
        name += test != nullptr ? std::string(test->test_suite_name()) + "_" + test->name() : "test";
        // One folder per process: several builds of the same tests may run at once.
        name += "_" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests' names hold '/'
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // relative is a UTF-8 path with '/'; its folders are made first.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }
    std::string Path() const { return m_path.string(); }  // no trailing '/'

private:
    std::filesystem::path m_path;
};

}  // namespace velmora
