/*
 * Registers the list subcommand, which replays what the desktop wall would show and prints it. It
 * parses the filter terms and uses the owner lock to decide whether private films stay hidden.
 * Then it opens the library with a ConsoleView subscribed, runs the startup listing in the chosen
 * order, and runs any requested search, actor or back listing. The films come from the view's
 * shown group, printed as tab-separated lines ending with the status text, or as one JSON object;
 * --facets prints the facet counts instead.
 */
#include <iostream>
#include <string_view>
#include <utility>

#include "cli/command.h"
#include "cli/console_view.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "core/film_library.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "scan/film_filter.h"
#include "scan/library_listing.h"
#include "scan/library_scanner.h"

namespace cineshelf::cli {
namespace {

// The option values are filled by CLI11 through a shared pointer that the runner keeps after the
// factory returns.
struct ListOptions {
    std::string search;
    std::string actor;
    std::string sort;
    bool reverse = false;
    bool back = false;
    std::vector<std::string> filters;
    bool facets = false;
};

// The JSON keys name the WallItem fields they come from.
nlohmann::json ItemJson(const WallItem& item) {
    return {{"path", item.path}, {"title", item.title}, {"thumbnail", item.thumbnail},
            {"date", item.date}, {"info", item.info},   {"private", item.isPrivate}};
}

// The sorts by their names on the command line.
constexpr std::pair<std::string_view, ListingMode> kSortNames[] = {
    {"title", ListingMode::kSortTitle},   {"date", ListingMode::kSortDate},
    {"added", ListingMode::kSortAdded},   {"runtime", ListingMode::kSortRunningTime},
    {"random", ListingMode::kSortRandom},
};

// The order the library is listed in: the one the window keeps, or the one asked for, turned
// round with --reverse.
LibraryOrder ListedOrder(const ListOptions& options) {
    // The saved wall order is the starting point. A matching --sort name replaces it and drops any
    // reversal; for example, a saved reversed date order with --sort title gives plain title
    // order.
    LibraryOrder order = OrderFromSetting(GetSettings().wallOrder);
    for (const auto& [name, sort] : kSortNames) {
        if (name == options.sort) order = {sort, false};
    }
    // Reversing a random order means nothing, so --reverse leaves it alone. Otherwise it flips the
    // flag: a saved reversed title order with --reverse becomes plain title order.
    if (options.reverse && order.sort != ListingMode::kSortRandom) {
        order.reversed = !order.reversed;
    }
    return order;
}

// In text form, each facet value is one line of name, value and count. In JSON, each facet name
// gets an array of value/count objects, and a facet with no values gives an empty array.
void PrintFacets(const std::array<std::vector<FacetCount>, kFacetCount>& facets, bool json) {
    if (json) {
        auto object = nlohmann::json::object();
        for (int facet = 0; facet < kFacetCount; ++facet) {
            auto values = nlohmann::json::array();
            for (const auto& [value, count] : facets[facet]) {
                values.push_back({{"value", value}, {"count", count}});
            }
            object[std::string(kFacetNames[facet])] = values;
        }
        PrintJson(object);
        return;
    }
    for (int facet = 0; facet < kFacetCount; ++facet) {
        for (const auto& [value, count] : facets[facet]) {
            std::cout << kFacetNames[facet] << '\t' << Printable(value) << '\t' << count << '\n';
        }
    }
}

int List(const ListOptions& options, const CliContext& context) {
    LoadSettings();
    FilmFilter filter;
    for (const auto& term : options.filters) {
        // The first bad term stops the command with its message and the usage exit code.
        if (const auto problem = AddFilterTerm(filter, term)) {
            std::cerr << "cineshelf-cli: " << *problem << '\n';
            return kExitUsage;
        }
    }
    // With a password set, private films stay hidden unless the owner gives it; asking for
    // the private ones needs it.
    ConsoleView view(false);
    FilmLibrary library;
    // Only the owner lock is read at this point, so the password can be asked for before the
    // library is opened.
    library.ReadOwnerLock();
    const bool hasPassword = library.Lock().HasPassword();
    bool hidePrivate = hasPassword;
    // The password is asked for only when one is set and it is either given on stdin or private
    // films are requested. A wrong password exits with 1.
    if (hasPassword && (context.passwordFromStdin || filter.privateOnly)) {
        if (!OwnerConfirmed(context, library)) return kExitFailure;
        hidePrivate = false;
    }
    library.Open();
    // Both hiding switches are set before any listing, so the hidden rows never reach the view.
    library.Store().SetPrivateHidden(hidePrivate);
    // The files without a video track are off the wall; asking for them lists them.
    library.Store().SetNoVideoHidden(
        !filter.Of(Facet::kStatus).contains(std::string(kNoVideoValue)));
    // The view is subscribed before listing so it receives every film event.
    library.Subscribe(view);
    LibraryListing& listing = library.Listing();

    // What the window shows at start (in the order asked for), then what was asked for.
    listing.SetLibraryOrder(ListedOrder(options));
    // The startup listing always comes first. A later listing may then expand the search group,
    // which ShownGroup then picks.
    listing.ListLibrary({}, ListingMode::kSearch);
    // At most one of these is given, as the option exclusions below enforce.
    if (!options.search.empty()) {
        listing.ListLibrary(options.search, ListingMode::kSearch);
    } else if (!options.actor.empty()) {
        listing.ListLibrary(options.actor, ListingMode::kActor);
    } else if (options.back) {
        listing.ListLibrary({}, ListingMode::kBack);
    }
    // Facets are counted from the listing as it stands, before any filter, and nothing else is
    // printed.
    if (options.facets) {
        PrintFacets(listing.Facets(), context.json);
        return kExitOk;
    }
    // Filtering acts on the listing already in the view, after any search.
    if (!filter.Empty()) listing.FilterLibrary(filter);

    const int group = view.ShownGroup();
    const auto& items = view.Items(group);
    if (context.json) {
        auto array = nlohmann::json::array();
        for (const auto& item : items) array.push_back(ItemJson(item));
        // The JSON object carries the group number, the items and the final status text.
        PrintJson({{"group", group}, {"items", array}, {"status", view.LastBarText()}});
        return kExitOk;
    }
    for (const auto& item : items) {
        std::cout << Printable(item.path) << '\t' << Printable(item.title) << '\t'
                  << Printable(item.date) << '\t' << Printable(item.info) << '\t'
                  << Printable(item.thumbnail) << '\n';
    }
    // The status line always comes last, even when no films are listed.
    std::cout << Printable(view.LastBarText()) << '\n';
    return kExitOk;
}

// Order 20 sets the place of list in the help listing.
const CommandRegistrar registrar(20, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<ListOptions>();
    auto* sub = app.add_subcommand("list",
                                   "列出海报墙显示的影片 (路径, 标题, 日期, 技术信息, 缩略图; "
                                   "以制表符分隔), 最后一行为状态文字");
    auto* search = sub->add_option("--search", options->search,
                                   "按标题、路径或演员查找 (不分大小写、重音、全角半角和简繁体)");
    auto* actor = sub->add_option("--actor", options->actor, "按演员查找 (与演员名完全相同)");
    auto* sort = sub->add_option("--sort", options->sort,
                                 "排序: title 标题, date 发布时间 (新的在前), added 添加时间, "
                                 "runtime 影片时长 (NFO 中的时长), random 随机; "
                                 "不给出时按窗口保存的排序 (默认按标题)")
                     ->check(CLI::IsMember({"title", "date", "added", "runtime", "random"}));
    auto* reverse = sub->add_flag("--reverse", options->reverse, "倒序 (随机排序时无效)");
    auto* back = sub->add_flag("--back", options->back, "返回 (显示整个媒体库)");
    auto* filter =
        sub->add_option("--filter", options->filters,
                        "分类查找 (可多次给出; 不同名称须同时满足, 同一名称任一即可): genre=类型, "
                        "decade=1990 (年代), year=1990-1999, resolution=4K|1080p|720p|SD|未知, "
                        "missing=nfo|poster|probe|video (video: 没有视频轨道、不在海报墙上的文件), "
                        "actor=演员, private (私密影片, 需要管理员密码)");
    sub->add_flag("--facets", options->facets,
                  "列出分类查找的各项及其影片数 (名称, 值, 数目; 有 --search 时只计其结果)");
    // These exclusions still allow combinations such as search with filter, or sort with reverse.
    filter->excludes(actor, back);
    search->excludes(actor, sort, back, reverse);
    actor->excludes(sort, back, reverse);
    sort->excludes(back);
    reverse->excludes(back);
    return [options, &context] { return List(*options, context); };
});

}  // namespace
}  // namespace cineshelf::cli
