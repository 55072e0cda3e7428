/*
 * Registers the "probe" subcommand, which loads the MediaInfo library once and then probes each
 * given file in turn. Each file yields its INFO text line, or in JSON mode an object built by
 * parsing that text back into TechnicalInfo fields. The JSON objects are collected and printed as
 * one array after the loop. A file that could not be opened is reported on stderr, still
 * contributes its output, and makes the exit code kExitFailure, while the remaining files are
 * still probed.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/path_check.h"
#include "metadata/media_info.h"
#include "metadata/media_probe.h"

namespace cineshelf::cli {
namespace {

nlohmann::json InfoJson(const std::string& path, const TechnicalInfo& data) {
    return {{"path", path},
            {"width", data.width},
            {"height", data.height},
            {"fileSize", data.fileSize},
            {"containerFormat", data.containerFormat},
            {"audioFormat", data.audioFormat},
            {"frameRate", data.frameRate},
            {"aspectRatio", data.aspectRatio},
            {"videoBitRate", data.videoBitRate}};
}

// Why the library could not open `path`.
std::string Unreadable(const std::filesystem::path& path) {
    // The path check only explains a missing file, a folder or refused access, so a readable file
    // the library still rejects falls back to the generic text.
    const std::string reason = NotAFileReason(path);
    return reason.empty() ? "MediaInfo 无法读取此文件" : reason;
}

int ProbeFiles(const CliContext& context, const std::vector<std::string>& files) {
    const MediaInfoLibrary library(kMediaInfoLibraryName);
    // A library that fails to load aborts the whole command with an exception before any file is
    // probed, adding the load error when there is one.
    if (!library.Usable()) {
        throw std::runtime_error("无法加载 MediaInfo 库 " + std::string(kMediaInfoLibraryName) +
                                 (library.LoadError().empty() ? "" : ": " + library.LoadError()));
    }
    int exitCode = kExitOk;
    auto documents = nlohmann::json::array();
    for (const auto& file : files) {
        // An unreadable file still gets its line: the text the library store would keep.
        const ProbeResult result = ProbeFile(library, file);
        if (!result.opened) {
            std::cerr << "cineshelf-cli: " << Printable(file) << ": " << Unreadable(file) << '\n';
            exitCode = kExitFailure;
        }
        if (context.json) {
            documents.push_back(InfoJson(file, ParseInfoText(result.info)));
        } else {
            std::cout << Printable(result.info) << '\n';
        }
    }
    if (context.json) {
        PrintJson(documents);
    }
    return exitCode;
}

const CommandRegistrar registrar(40, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto* command = app.add_subcommand("probe",
                                       "读取视频文件的技术信息, 每个文件一行 INFO 文本: "
                                       "宽,高,文件大小,容器格式,帧率,画面比例,音频格式,视频码率");
    auto files = std::make_shared<std::vector<std::string>>();
    command->add_option("FILE", *files, "视频文件")->required();
    return [&context, files] { return ProbeFiles(context, *files); };
});

}  // namespace
}  // namespace cineshelf::cli
