/*
 * Runs the command-line tool. Each command registers itself in one static list before main runs.
 * Run sorts the list by order, lets each factory add its subcommand to a CLI11 app, and maps each
 * new subcommand to its runner. After parsing, the chosen subcommand's runner gives the exit code.
 * Help and version exit with 0, parse errors with 2, and an exception thrown by a runner with 1.
 */
#include <algorithm>
#include <exception>
#include <iostream>
#include <map>
#include <string>

#include "cineshelf_version.h"
#include "cli/command.h"
#include "cli/output.h"
#include "library/memory_reuse.h"

namespace cineshelf::cli {

std::vector<CommandEntry>& Commands() {
    // A function-local static is built on first use, so registrars in other files can add to it
    // during their own static initialisation.
    static std::vector<CommandEntry> commands;
    return commands;
}

namespace {

// Why no command runs: the first word that is no option names none, or no word was given.
std::string MissingCommandText(const CLI::App& app) {
    for (const std::string& word : app.remaining()) {
        // The first word without a leading dash is taken as the unknown command; for example, the
        // words --json lsit report lsit.
        if (!word.starts_with('-')) return "未知命令 \"" + Printable(word) + "\"";
    }
    return "缺少命令";
}

// "可用的命令:" and each command's name, in the order of the help.
std::string CommandListText(const CLI::App& app) {
    std::string text = "可用的命令:";
    for (const CLI::App* command : app.get_subcommands({})) {
        text += ' ';
        text += command->get_name();
    }
    return text + "\n详细说明: cineshelf-cli --help; 某个命令的说明: cineshelf-cli 命令 --help\n";
}

int Run(int argc, char** argv) {
    CliContext context;
    CLI::App app{"CineShelf 影片库的命令行工具: 与桌面程序共用设置文件和影片数据库。",
                 "cineshelf-cli"};
    app.set_version_flag("--version", std::string("cineshelf-cli ") + kCineShelfVersion);
    app.add_flag("--json", context.json, "以 JSON 输出, 键名为记录的字段名");
    app.add_flag("--password-stdin", context.passwordFromStdin,
                 "设置了管理员密码时, 从标准输入的第一行读入密码 (否则在终端上询问); "
                 "password 命令另从下一行读入新密码");
    app.require_subcommand(1);
    app.fallthrough();  // --json may also follow the subcommand
    app.footer(
        "程序文件夹为可执行文件所在的文件夹; 环境变量 CINESHELF_HOME 可另行指定。\n"
        "设置了管理员密码 (设置.ini 的 [安全设置]) 时, 改动影片库或文件的命令 (delete, rename, "
        "purge, restore, 带路径的 scan, tmdb fetch, match, private, watch) 先要密码: 在终端上输入, "
        "或用 --password-stdin 从标准输入读入; 没有密码或密码错误时不做任何改动, 退出码为 1。"
        "每次密码错误后, 下次尝试前的等待加长一秒, 多次运行之间也累计 (15 分钟内无错误则重新计算)。"
        "password 设置, 修改或清除密码; 密码以加盐散列 (Argon2id) 保存, 不可还原。"
        "list 不列出私密影片, 除非用 --password-stdin 给出密码。\n"
        "退出码: 0 成功, 1 失败, 2 用法错误。");

    auto& commands = Commands();
    // Commands with equal order numbers keep the order in which they were registered.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    std::map<const CLI::App*, CommandRunner> runners;
    for (const auto& entry : commands) {
        // Comparing the subcommand list before and after each factory finds what that factory
        // added, so the runner is bound to each subcommand it created.
        const auto before = app.get_subcommands({});
        CommandRunner runner = entry.factory(app, context);
        for (const auto* sub : app.get_subcommands({})) {
            if (std::find(before.begin(), before.end(), sub) == before.end()) {
                runners[sub] = runner;
            }
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << '\n';
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        // No parsed subcommand means no command name was recognised at all.
        if (app.get_subcommands().empty()) {
            // No command was recognised: say which word was taken for one, and name them all.
            std::cerr << "cineshelf-cli: " << MissingCommandText(app) << '\n'
                      << CommandListText(app);
        } else {
            // Otherwise the parse error is shown together with the help.
            std::cerr << "cineshelf-cli: " << e.what() << '\n'
                      << app.help("", CLI::AppFormatMode::Normal);
        }
        return kExitUsage;
    }

    // Returns through the first parsed subcommand's runner; the final usage return is reached only
    // when there is none.
    for (const auto* sub : app.get_subcommands()) {
        try {
            // runners.at throws std::out_of_range for a subcommand without a runner, which the
            // handler below reports as a failure.
            return runners.at(sub)();
        } catch (const std::exception& e) {
            std::cerr << "cineshelf-cli: " << Printable(e.what()) << '\n';
            return kExitFailure;
        }
    }
    return kExitUsage;
}

}  // namespace
}  // namespace cineshelf::cli

int main(int argc, char** argv) {
    cineshelf::KeepFreedMemoryForReuse();
    return cineshelf::cli::Run(argc, argv);
}
