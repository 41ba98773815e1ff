#pragma once

// The files a test writes and reads back: a folder of the running test's own,
// and a file's whole content. Shared by the test suite and the end-to-end
// programs of tests/e2e (the library locus_test_support).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// A folder of the running test's own, <tmp>/locus-test-<pid>-<suite>.<test>
// (with "-<purpose>" after it when one is given), empty when made and removed
// with all it holds when the object goes. CTest runs every test as a process
// of its own and many at once, so a test that writes files must never share
// a fixed name under the temporary directory with another.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view purpose = {});
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::filesystem::path const& name) const {
        return m_path / name;
    }

private:
    std::filesystem::path m_path;
};

// The bytes of a file as they are, or an empty text when it cannot be read.
std::string read_file(std::filesystem::path const& path);

// The names in a folder, sorted, so that a test sees any file left behind.
std::vector<std::string> names_in(std::filesystem::path const& folder);

}  // namespace test
