// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace velmora {

class TempFolder {
public:
    // The folder is made by mkdtemp, so its name is this process's own: the
    // same test may run at once in another build or worktree, and a name
    // shared with it would let either delete the other's files mid-test.
    // The test's name leads, with the '/' of parameterised names made '_'.
    TempFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "velmora_";
        name += test != nullptr ? std::string(test->test_suite_name()) + "_" + test->name() : "test";
        std::replace(name.begin(), name.end(), '/', '_');
        std::string path = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
        if (mkdtemp(path.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", path, std::error_code(errno, std::generic_category()));
        m_path = path;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // relative is a UTF-8 path with '/'; its folders are made first. A write
    // that fails is reported here rather than as a puzzling miss later.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        out.close();
        if (!out) ADD_FAILURE() << "cannot write " << file;
        return file.string();
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }
    // The names in a folder, each followed by ";", in name order: to see that
    // no temporary file was left behind.
    std::string List(const std::string& relative) const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path / relative))
            names.insert(entry.path().filename().string());
        std::string list;
        for (const std::string& name : names) list += name + ";";
        return list;
    }
    std::string Path() const { return m_path.string(); }  // no trailing '/'

private:
    std::filesystem::path m_path;
};

// The current folder while one lives: relative names resolve against it, as
// a game's do against the game folder.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

}  // namespace velmora
