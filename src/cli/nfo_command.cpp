/*
 * Registers the "nfo" subcommand, which reads one NFO file through ExamineNfo and prints its
 * fields, either as one JSON object or as "key = value" lines. An unreadable file prints nothing
 * on stdout and fails at once. A damaged file still prints whatever fields were read, then reports
 * the problem on stderr and exits with kExitFailure.
 */
#include <iostream>
#include <stdexcept>

#include "cli/command.h"
#include "cli/output.h"
#include "metadata/nfo.h"

namespace cineshelf::cli {
namespace {

// Uses the same keys the plain listing prints, but actors stay a JSON array here instead of one
// joined string.
nlohmann::json NfoJson(const NfoData& nfo) {
    return {{"title", nfo.title},  {"premiered", nfo.premiered}, {"runtime", nfo.runtimeMinutes},
            {"plot", nfo.plot},    {"studio", nfo.studio},       {"genres", nfo.genres},
            {"actors", nfo.actors}};
}

int PrintNfo(const CliContext& context, const std::string& file) {
    NfoData nfo;
    std::string problem;
    // ExamineNfo fills both `nfo` and `problem`, and the verdict decides whether there is anything
    // to print at all.
    const NfoVerdict verdict = ExamineNfo(file, nfo, &problem);
    if (verdict == NfoVerdict::kUnreadable) {
        std::cerr << "cineshelf-cli: 没有可读的 NFO 文档: " << Printable(file) << ": " << problem
                  << '\n';
        return kExitFailure;
    }
    // A damaged document is shown as far as the import reads it, and fails as a save from the
    // movie database refuses to update it: one verdict, in the same words.
    const auto sayDamaged = [&] {
        std::cerr << "cineshelf-cli: NFO 文档无法解析, 只读出了损坏处之前的内容: "
                  << Printable(file) << ": " << problem << '\n';
        return kExitFailure;
    };
    if (context.json) {
        PrintJson(NfoJson(nfo));
        return verdict == NfoVerdict::kDamaged ? sayDamaged() : kExitOk;
    }
    std::string actors;
    for (const auto& name : nfo.actors) {
        // No separator goes before the first name: {"A", "B"} gives "A|B", and no actors give an
        // empty value.
        actors += (actors.empty() ? "" : "|") + name;
    }
    const std::pair<const char*, const std::string*> fields[] = {
        {"title", &nfo.title}, {"premiered", &nfo.premiered}, {"runtime", &nfo.runtimeMinutes},
        {"plot", &nfo.plot},   {"studio", &nfo.studio},       {"genres", &nfo.genres},
        {"actors", &actors}};
    for (const auto& [key, value] : fields) {
        std::cout << key << " = " << Printable(*value) << '\n';
    }
    return verdict == NfoVerdict::kDamaged ? sayDamaged() : kExitOk;
}

// The runner holds the file name through a shared_ptr because the parser writes into *file after
// this lambda has returned.
const CommandRegistrar registrar(40, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto* command = app.add_subcommand(
        "nfo", "读取一个 NFO 文档并显示其内容 (演员以 | 连接); 读不出或已损坏时退出码为 1");
    auto file = std::make_shared<std::string>();
    command->add_option("FILE", *file, "NFO 文件")->required();
    return [&context, file] { return PrintNfo(context, *file); };
});

}  // namespace
}  // namespace cineshelf::cli
