#include "test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace test {
namespace {

namespace fs = std::filesystem;

// The test's name as a file name: parameterised tests have slashes in theirs.
std::string file_name_of(std::string name) {
    for (auto& c : name) {
        auto const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!plain) {
            c = '_';
        }
    }
    return name;
}

std::string running_test_name() {
    auto const* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        return "outside-a-test";
    }
    return std::string(info->test_suite_name()) + "." + info->name();
}

// A folder a test made read-only must be writable again before what is in
// it can be removed (root needs no such thing, everybody else does).
void make_writable(fs::path const& folder) {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

void remove_folder(fs::path const& folder) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(folder, ignored))) {
        return;
    }
    make_writable(folder);
    fs::remove_all(folder, ignored);
}

}  // namespace

TemporaryFolder::TemporaryFolder(std::string_view purpose) {
    auto name = "locus-test-" + std::to_string(getpid()) + "-" + running_test_name();
    if (!purpose.empty()) {
        name += "-" + std::string(purpose);
    }
    m_path = fs::temp_directory_path() / file_name_of(std::move(name));
    // Left over from an earlier process that had the same id and was killed.
    remove_folder(m_path);
    fs::create_directories(m_path);
}

TemporaryFolder::~TemporaryFolder() { remove_folder(m_path); }

std::string read_file(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(fs::path const& folder) {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test
