#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace cineshelf {

// The MediaInfo library's file name on this system.
inline constexpr std::string_view kMediaInfoLibraryName = "libmediainfo.so.0";

// Stream kinds and kinds of information of the library's C interface (C enums: int-sized).
enum MediaStreamKind : int { kStreamGeneral = 0, kStreamVideo = 1, kStreamAudio = 2 };
enum MediaInfoKind : int { kInfoName = 0, kInfoText = 1 };

// The five entry points of the library's wide-character C interface that the probe uses.
// On Linux wchar_t is UTF-32; the library turns a path into bytes through LC_CTYPE.
struct MediaInfoEntryPoints {
    void* (*New)() = nullptr;
    std::size_t (*Open)(void* handle, const wchar_t* path) = nullptr;
    const wchar_t* (*Get)(void* handle, int streamKind, std::size_t streamNumber,
                          const wchar_t* parameter, int infoKind, int searchKind) = nullptr;
    void (*Close)(void* handle) = nullptr;
    void (*Delete)(void* handle) = nullptr;

    bool Complete() const { return New && Open && Get && Close && Delete; }
};

// The MediaInfo library, loaded with dlopen. A missing library or entry point leaves the
// functions unset; nothing is called then. Safe to use from several threads, each with its
// own MediaFile.
class MediaInfoLibrary {
  public:
    // Loads `name` through the system's library search (a name with "/" is loaded as a path).
    explicit MediaInfoLibrary(std::string_view name);
    ~MediaInfoLibrary();
    MediaInfoLibrary(const MediaInfoLibrary&) = delete;
    MediaInfoLibrary& operator=(const MediaInfoLibrary&) = delete;

    // Whether the library was loaded and has all five entry points.
    bool Usable() const { return module_ != nullptr && api_.Complete(); }
    bool Loaded() const { return module_ != nullptr; }
    const MediaInfoEntryPoints& Api() const { return api_; }
    // Why loading failed (dlerror's text), empty when it did not.
    const std::string& LoadError() const { return error_; }

  private:
    void* module_ = nullptr;
    MediaInfoEntryPoints api_;
    std::string error_;
};

// Loads the library `name` once per process (later calls return the first call's result,
// whatever name they pass). Thread-safe.
bool LoadMediaInfo(std::string_view name = kMediaInfoLibraryName);

// The library loaded by LoadMediaInfo, or nullptr before a successful load.
const MediaInfoLibrary* LoadedMediaInfo();

// One library handle with one file open in it: made, opened, closed and deleted per probe.
class MediaFile {
  public:
    // Makes a handle and opens `path` (any bytes: a name that is not UTF-8 is reached through
    // a descriptor). `library` must outlive this object; an unusable one opens nothing.
    MediaFile(const MediaInfoLibrary& library, const std::filesystem::path& path);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Whether the library could open the file.
    bool IsOpen() const { return opened_; }

    // The value of `parameter` of stream `number` of `kind` as text (UTF-8), empty when absent.
    std::string Get(MediaStreamKind kind, std::size_t number, std::string_view parameter) const;

  private:
    const MediaInfoEntryPoints& api_;
    void* handle_ = nullptr;
    bool opened_ = false;
};

}  // namespace cineshelf
