#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace cineshelf::test {

// A fresh folder that is removed again at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cineshelf-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A temporary program folder: CINESHELF_HOME points at it while the object lives.
class TempHome : public TempDir {
  public:
    TempHome() { ::setenv("CINESHELF_HOME", path().c_str(), 1); }
    ~TempHome() { ::unsetenv("CINESHELF_HOME"); }
};

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the shared real-world inputs are, or an empty path when this clone has none.
inline std::filesystem::path RealFixtures() {
#ifdef CINESHELF_REAL_FIXTURES
    std::filesystem::path folder = CINESHELF_REAL_FIXTURES;
    if (std::filesystem::is_directory(folder)) {
        return folder;
    }
#endif
    return {};
}

// A real TMDb reply from the shared fixtures, or empty when this clone has none.
inline std::string TmdbFixture(const char* name) {
    const auto folder = RealFixtures();
    if (folder.empty() || !std::filesystem::exists(folder / "tmdb" / name)) return {};
    return ReadFile(folder / "tmdb" / name);
}

}  // namespace cineshelf::test
