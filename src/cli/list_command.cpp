#include <iostream>

#include "cli/command.h"
#include "cli/console_view.h"
#include "cli/output.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "scan/library_listing.h"
#include "scan/library_scanner.h"

namespace cineshelf::cli {
namespace {

struct ListOptions {
    std::string search;
    std::string actor;
    std::string sort;
    bool back = false;
};

nlohmann::json ItemJson(const WallItem& item) {
    return {{"path", item.path},
            {"title", item.title},
            {"thumbnail", item.thumbnail},
            {"date", item.date},
            {"info", item.info}};
}

int List(const ListOptions& options, const CliContext& context) {
    LoadSettings();
    VideoDatabase store;
    store.Create();
    ConsoleView view(false);
    LibraryScanner scanner(store, view, nullptr, DefaultThumbnailMaker());
    LibraryListing listing(store, scanner, view, view);

    // What the window shows at start, then what was asked for.
    listing.ListLibrary({}, ListingMode::kSearch);
    if (!options.search.empty()) {
        listing.ListLibrary(options.search, ListingMode::kSearch);
    } else if (!options.actor.empty()) {
        listing.ListLibrary(options.actor, ListingMode::kActor);
    } else if (options.sort == "title") {
        listing.ListLibrary({}, ListingMode::kSortTitle);
    } else if (options.sort == "date") {
        listing.ListLibrary({}, ListingMode::kSortDate);
    } else if (options.sort == "random") {
        listing.ListLibrary({}, ListingMode::kSortRandom);
    } else if (options.back) {
        listing.ListLibrary({}, ListingMode::kBack);
    }

    const int group = view.ShownGroup();
    const auto items = view.Items(group);
    if (context.json) {
        auto array = nlohmann::json::array();
        for (const auto& item : items) array.push_back(ItemJson(item));
        PrintJson({{"group", group}, {"items", array}, {"status", view.LastBarText()}});
        return kExitOk;
    }
    for (const auto& item : items) {
        std::cout << Printable(item.path) << '\t' << Printable(item.title) << '\t'
                  << Printable(item.date) << '\t' << Printable(item.info) << '\t'
                  << Printable(item.thumbnail) << '\n';
    }
    std::cout << Printable(view.LastBarText()) << '\n';
    return kExitOk;
}

const CommandRegistrar registrar(20, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<ListOptions>();
    auto* sub = app.add_subcommand("list",
                                   "列出海报墙显示的影片 (路径, 标题, 日期, 技术信息, 缩略图; "
                                   "以制表符分隔), 最后一行为状态文字");
    auto* search =
        sub->add_option("--search", options->search, "按标题或路径查找 (不分大小写和全角半角)");
    auto* actor = sub->add_option("--actor", options->actor, "按演员查找 (与演员名完全相同)");
    auto* sort =
        sub->add_option("--sort", options->sort, "排序: title 标题, date 发布时间, random 随机")
            ->check(CLI::IsMember({"title", "date", "random"}));
    auto* back = sub->add_flag("--back", options->back, "返回 (显示整个媒体库)");
    search->excludes(actor, sort, back);
    actor->excludes(sort, back);
    sort->excludes(back);
    return [options, &context] { return List(*options, context); };
});

}  // namespace
}  // namespace cineshelf::cli
