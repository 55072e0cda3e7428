// cineshelf-cli password: sets, changes or clears the administrator password from a terminal.
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/owner_check.h"
#include "library/owner_lock.h"
#include "library/password.h"
#include "library/settings.h"

namespace cineshelf::cli {
namespace {

inline constexpr char kMismatchText[] = "两次输入的密码不一致";

// The new password: typed twice on the terminal, or the next line of stdin once.
std::optional<std::string> AskNewPassword(const CliContext& context) {
    auto first = ReadSecret(context, "新密码: ");
    if (!first) {
        std::cerr
            << "cineshelf-cli: 没有读到新密码 (在终端输入, 或用 --password-stdin 从标准输入读入)\n";
        return std::nullopt;
    }
    if (first->empty()) {
        std::cerr << "cineshelf-cli: 新密码不能为空 (清除密码请用 password --clear)\n";
        return std::nullopt;
    }
    if (context.passwordFromStdin) return first;
    const auto again = ReadSecret(context, "再次输入新密码: ");
    if (!again || *again != *first) {
        std::cerr << "cineshelf-cli: " << kMismatchText << '\n';
        return std::nullopt;
    }
    return first;
}

int ChangePassword(const CliContext& context, bool clear) {
    // Locked when a password is set: whoever changes or clears it must know the current one.
    OwnerLock lock;
    if (clear && !lock.HasPassword()) {
        std::cout << "未设置管理员密码, 无需清除\n";
        return kExitOk;
    }
    if (!OwnerConfirmed(context, lock)) return kExitFailure;
    std::string stored;
    if (!clear) {
        const auto password = AskNewPassword(context);
        if (!password) return kExitFailure;
        stored = HashPassword(*password);
    }
    WriteSetting(ini::kSecuritySection, ini::kPassword, stored);
    if (clear) {
        std::cout << "已清除管理员密码\n";
    } else {
        std::cout << (lock.HasPassword() ? "已修改管理员密码\n" : "已设置管理员密码\n");
    }
    return kExitOk;
}

const CommandRegistrar registrar(12, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto clear = std::make_shared<bool>(false);
    auto* sub = app.add_subcommand(
        "password",
        "设置, 修改或清除管理员密码: 已设置时先问当前密码, 再问两次新密码 (终端上不回显); "
        "用 --password-stdin 时从标准输入读入当前密码 (已设置时) 和新密码, 各一行");
    sub->add_flag("--clear", *clear, "清除管理员密码 (需要当前密码)");
    return [clear, &context] { return ChangePassword(context, *clear); };
});

}  // namespace
}  // namespace cineshelf::cli
