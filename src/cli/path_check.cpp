#include "cli/path_check.h"

#include <system_error>

namespace cineshelf::cli {
namespace {

// Whether looking at a path failed for another reason than its absence (a folder above it
// without search permission): it may exist, but nothing can use it.
bool Refused(const std::error_code& error) {
    return error && error != std::errc::no_such_file_or_directory &&
           error != std::errc::not_a_directory;
}

}  // namespace

std::string MissingPathReason(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status)) return {};
    return Refused(error) ? "无法访问" : "文件或文件夹不存在";
}

std::string NotAFileReason(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return Refused(error) ? "无法访问" : "文件不存在";
    if (std::filesystem::is_directory(status)) return "是文件夹, 不是视频文件";
    return {};
}

}  // namespace cineshelf::cli
