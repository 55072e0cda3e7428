#pragma once

#include <filesystem>
#include <string>

namespace cineshelf::cli {

// Why `path` names nothing a command can take (a file or a folder): "文件或文件夹不存在", or
// "无法访问" when the system refused to look; empty when it exists.
std::string MissingPathReason(const std::filesystem::path& path);

// Why `path` is no file to read: "文件不存在", "无法访问" or "是文件夹, 不是视频文件"; empty
// otherwise.
std::string NotAFileReason(const std::filesystem::path& path);

}  // namespace cineshelf::cli
