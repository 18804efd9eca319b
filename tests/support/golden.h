#pragma once
// Golden files: a test prints what it checks as text and compares it with a file kept in the
// tree. On a difference the printed text is written beside the file as "<file>.actual", so a
// reviewer can diff the two and copy it over when the change is meant.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

/// A path inside the source tree; the test runner passes the tree's root in MARBOLT_SOURCE_DIR
/// (the working folder when it is unset).
inline std::filesystem::path sourcePath(const std::filesystem::path& relative) {
    const char* root = std::getenv("MARBOLT_SOURCE_DIR");
    return std::filesystem::path(root != nullptr ? root : ".") / relative;
}

/// Success when `actual` equals the golden file at `relative` (from the source root); otherwise
/// writes `actual` beside it as "<file>.actual" and fails naming both.
inline ::testing::AssertionResult matchesGolden(const std::string& actual,
                                                const std::filesystem::path& relative) {
    const std::filesystem::path golden = sourcePath(relative);
    const std::string actualPath = golden.string() + ".actual";
    std::ifstream in(golden);
    std::stringstream expected;
    expected << in.rdbuf();
    if (in.good() && expected.str() == actual) {
        std::filesystem::remove(actualPath);
        return ::testing::AssertionSuccess();
    }
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(actualPath) << actual;
    return ::testing::AssertionFailure()
           << (in.good() ? "the text differs from " : "missing ") << golden
           << "; the actual one is beside it as " << actualPath;
}

} // namespace test_support
