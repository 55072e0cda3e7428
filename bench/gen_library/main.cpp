// Writes a synthetic film library for the import benchmarks: N films in nested folders, each
// with a small video file, most with an NFO document, every one with a 1000 x 1500 JPEG poster
// under one of the names the sidecar lookup tries. Titles are English, Chinese or Japanese;
// some extensions are upper case. The same seed gives the same tree.
//
// Encoding 10,000 JPEGs would take longer than the benchmark itself, so a small pool of
// distinct posters is encoded once and every film's poster is a hard link to one of them
// (a copy where links are refused).
//
//   gen_library N DIR [--seed S] [--posters K] [--manifest FILE]

#include <sys/stat.h>

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDefaultSeed = 20240607;
constexpr int kDefaultPosterPool = 24;
constexpr int kPosterWidth = 1000;
constexpr int kPosterHeight = 1500;

// splitmix64: tiny, fast and the same on every platform (the standard distributions are not).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // Advances the state by a fixed step and mixes it, so each value depends only on the seed and
    // how many values were drawn before it. Adding, removing or reordering any draw anywhere
    // therefore changes every later film for the same seed.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [low, high].
    int Between(int low, int high) {
        // The range holds high - low + 1 values, so Between(3, 6) is 3 + Next() % 4. Callers must
        // pass high >= low.
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // True with the given chance in percent.
    bool Percent(int chance) { return Between(0, 99) < chance; }
    // Draws one index over the whole array, so each entry is equally likely. Repeated entries, as
    // in the video extension list, weight the draw.
    template <typename T, std::size_t n>
    const T& Pick(const std::array<T, n>& items) {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(n) - 1))];
    }

  private:
    // The only state, so copying a Random copies its position in the sequence.
    std::uint64_t state_;
};

using Words = std::array<std::string_view, 20>;

// Each word list holds 20 entries, so Pick draws an index from 0 to 19.
constexpr Words kAdjectives = {"Silent", "Crimson",   "Last",    "Hidden",   "Broken",
                               "Golden", "Midnight",  "Frozen",  "Distant",  "Burning",
                               "Lonely", "Wild",      "Secret",  "Electric", "Velvet",
                               "Iron",   "Forgotten", "Endless", "Northern", "Hollow"};
constexpr Words kNouns = {"Harbor",   "River",   "Empire",  "Garden",  "Witness",
                          "Horizon",  "Kingdom", "Letter",  "Station", "Mirror",
                          "Summer",   "Island",  "Promise", "Machine", "Orchard",
                          "Frontier", "Lantern", "Citadel", "Voyage",  "Compass"};
constexpr Words kFirstNames = {"Anna",   "Marcus", "Elena",  "Jack",  "Sofia", "Daniel", "Clara",
                               "Victor", "Rosa",   "Oliver", "Grace", "Henry", "Maya",   "Samuel",
                               "Iris",   "Leo",    "Nora",   "Felix", "Ruth",  "Tomas"};
constexpr Words kLastNames = {"Whitaker", "Moreau",   "Lindqvist", "Okafor", "Brennan",
                              "Castillo", "Hartley",  "Novak",     "Reyes",  "Sandoval",
                              "Fischer",  "Quinn",    "Delacroix", "Abbott", "Kowalski",
                              "Yamamoto", "Ferreira", "Holloway",  "Marsh",  "Petrov"};
// Places are lower case where they follow "in" or "from" in a plot sentence. EnglishTitle
// capitalises the first letter when a place ends a title.
constexpr Words kPlaces = {
    "Lisbon",          "the valley",  "a border town", "Marseille",
    "the old quarter", "Shanghai",    "the coast",     "Vienna",
    "a mining town",   "the capital", "Havana",        "the northern islands",
    "Kyoto",           "the desert",  "Prague",        "a river port",
    "Istanbul",        "the suburbs", "Montreal",      "the mountains"};
// Chinese and Japanese words are UTF-8 and are joined without spaces to make titles.
constexpr Words kChineseFirst = {"无间", "长安", "江湖", "风雨", "霸王", "大漠", "青春",
                                 "夜色", "南方", "天下", "少年", "秋日", "山河", "烈火",
                                 "星辰", "雪国", "东邪", "西风", "花样", "人间"};
constexpr Words kChineseSecond = {"行者", "往事", "之歌", "别姬", "孤烟", "物语", "迷城",
                                  "英雄", "年华", "故乡", "列车", "惊魂", "传说", "奇缘",
                                  "岁月", "风云", "侠客", "旅程", "密码", "归途"};
constexpr Words kChineseSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                    "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "梁"};
constexpr Words kChineseGiven = {"伟",   "芳",   "娜",   "敏",   "静",   "丽",   "强",
                                 "磊",   "晓东", "子怡", "家辉", "德华", "嘉玲", "曼玉",
                                 "朝伟", "秀英", "建国", "雨桐", "思远", "一鸣"};
constexpr Words kChinesePlaces = {"上海", "长安城", "边城", "江南小镇", "北平", "大漠深处", "香港",
                                  "重庆", "海边",   "京城", "西北",     "台北", "澳门",     "山村",
                                  "广州", "草原",   "古镇", "东北",     "天津", "岛上"};
constexpr Words kJapaneseFirst = {
    "千と", "風の", "夏の",   "東京", "月の",   "海辺の", "桜の",   "夜明けの", "雨の",   "青い",
    "遠い", "冬の", "小さな", "星の", "午後の", "最後の", "秘密の", "白い",     "静かな", "赤い"};
constexpr Words kJapaneseSecond = {"物語", "記憶", "約束", "少女", "旅路",   "庭",   "手紙",
                                   "休日", "時計", "肖像", "家族", "港",     "列車", "季節",
                                   "詩",   "夢",   "灯台", "剣士", "図書館", "花火"};
constexpr Words kJapaneseSurnames = {"佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤",   "山本",
                                     "中村", "小林", "加藤", "吉田", "山田", "佐々木", "山口",
                                     "松本", "井上", "木村", "林",   "清水", "森"};
constexpr Words kJapaneseGiven = {"健",     "翔太", "結衣", "美咲", "拓也", "陽子", "大輔",
                                  "さくら", "直樹", "恵",   "蓮",   "葵",   "悠人", "真央",
                                  "健一",   "由美", "誠",   "光",   "彩",   "浩二"};
// kGenres and kChineseGenres list the same genres in the same order, so one index names the same
// genre in both, and NfoDocument relies on that.
constexpr std::array<std::string_view, 18> kGenres = {
    "Action",  "Adventure", "Animation",       "Comedy",   "Crime",  "Documentary",
    "Drama",   "Family",    "Fantasy",         "History",  "Horror", "Music",
    "Mystery", "Romance",   "Science Fiction", "Thriller", "War",    "Western"};
constexpr std::array<std::string_view, 18> kChineseGenres = {
    "动作", "冒险", "动画", "喜剧", "犯罪", "纪录", "剧情", "家庭", "奇幻",
    "历史", "恐怖", "音乐", "悬疑", "爱情", "科幻", "惊悚", "战争", "西部"};
constexpr Words kStudios = {"Paramount Pictures",
                            "Warner Bros. Pictures",
                            "Universal Pictures",
                            "Columbia Pictures",
                            "A24",
                            "Studio Ghibli",
                            "Toho",
                            "Shaw Brothers",
                            "华谊兄弟",
                            "中国电影集团公司",
                            "寰亚电影",
                            "博纳影业",
                            "Toei Company",
                            "Lionsgate",
                            "Miramax",
                            "Focus Features",
                            "StudioCanal",
                            "Gaumont",
                            "Legendary Pictures",
                            "Orion Pictures"};
constexpr std::array<std::string_view, 5> kRatings = {"G", "PG", "PG-13", "R", "NR"};

// Language decides the script of titles, names and plots, the top and second folders, and the
// genre words written to the NFO.
enum class Language { kEnglish, kChinese, kJapanese };

// One film's drawn properties. The genre index into kGenres also steers TopFolder.
struct Film {
    Language language = Language::kEnglish;
    std::string title;
    int year = 2000;
    int genre = 0;  // index into kGenres, picks the top folder too
    std::string base;
};

// Only ASCII a to z is changed, so a leading UTF-8 byte passes through untouched. For example "the
// coast" becomes "The coast".
std::string Capitalised(std::string_view word) {
    std::string text(word);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// Adjective and noun are always drawn before the form is chosen, even for forms that leave the
// adjective out, so every title takes at least three draws.
std::string EnglishTitle(Random& random) {
    const std::string adjective(random.Pick(kAdjectives));
    const std::string noun(random.Pick(kNouns));
    // Six forms with equal chance. The colon and ampersand forms exercise SafeName, Dotted and
    // EscapeXml later; for example form 4 can give "Frozen Harbor: The coast".
    switch (random.Between(0, 5)) {
        case 0:
            return "The " + adjective + " " + noun;
        case 1:
            return noun + " of the " + std::string(random.Pick(kNouns));
        case 2:
            return std::string(random.Pick(kFirstNames)) + "'s " + noun;
        case 3:  // "&" must be escaped in the NFO
            return noun + " & " + std::string(random.Pick(kNouns));
        case 4:
            return adjective + " " + noun + ": " + Capitalised(random.Pick(kPlaces));
        default:
            return adjective + " " + noun;
    }
}

// 15% of Chinese titles get a suffix, split evenly between "2" and "之决战".
std::string ChineseTitle(Random& random) {
    std::string title =
        std::string(random.Pick(kChineseFirst)) + std::string(random.Pick(kChineseSecond));
    if (random.Percent(15)) {
        title += random.Percent(50) ? "2" : "之决战";
    }
    return title;
}

std::string JapaneseTitle(Random& random) {
    return std::string(random.Pick(kJapaneseFirst)) + std::string(random.Pick(kJapaneseSecond));
}

// English falls through to the code after the switch, so every enumerator returns a name. Japanese
// names have a space between surname and given name; Chinese names have none.
std::string ActorName(Random& random, Language language) {
    switch (language) {
        case Language::kChinese:
            return std::string(random.Pick(kChineseSurnames)) +
                   std::string(random.Pick(kChineseGiven));
        case Language::kJapanese:
            return std::string(random.Pick(kJapaneseSurnames)) + " " +
                   std::string(random.Pick(kJapaneseGiven));
        case Language::kEnglish:
            break;
    }
    return std::string(random.Pick(kFirstNames)) + " " + std::string(random.Pick(kLastNames));
}

// Draws 3 to 6 sentences. Chinese and Japanese sentences end in full-width punctuation and are
// joined with nothing between them, while English sentences are joined by single spaces.
std::string Plot(Random& random, Language language) {
    std::string plot;
    const int sentences = random.Between(3, 6);
    for (int i = 0; i < sentences; ++i) {
        // Japanese films also take this branch, so their plots use these sentences and
        // kChinesePlaces, with Japanese names.
        if (language != Language::kEnglish) {
            const std::string name = ActorName(random, language);
            const std::string place(random.Pick(kChinesePlaces));
            switch (random.Between(0, 3)) {
                case 0:
                    plot += name + "在" + place + "遇到了一个改变一生的人。";
                    break;
                case 1:
                    plot += "为了寻找失散多年的亲人，" + name + "踏上了前往" + place + "的旅程。";
                    break;
                case 2:
                    plot += "一场突如其来的变故，改变了" + place + "所有人的命运。";
                    break;
                default:
                    plot += "多年以后，" + name + "终于明白了那封信的意义。";
                    break;
            }
            continue;
        }
        // The space goes only between sentences, so the plot neither starts nor ends with one.
        if (!plot.empty()) {
            plot += ' ';
        }
        const std::string name(random.Pick(kFirstNames));
        const std::string place(random.Pick(kPlaces));
        switch (random.Between(0, 4)) {
            case 0:
                plot += "When a stranger arrives in " + place + ", " + name +
                        " must choose between loyalty and the truth.";
                break;
            case 1:
                plot += "A " + Capitalised(random.Pick(kAdjectives)) +
                        " detective uncovers a secret that threatens everyone in " + place + ".";
                break;
            case 2:
                plot += "Years later, the " + std::string(random.Pick(kNouns)) + " still haunts " +
                        name + " and the people who were there.";
                break;
            case 3:
                plot += name + " and " + std::string(random.Pick(kFirstNames)) +
                        " set out on a journey across " + place + " that neither will forget.";
                break;
            default:
                plot += "Based on a true story from " + place + ".";
                break;
        }
    }
    return plot;
}

// Replaces four characters; everything else, including apostrophes and UTF-8 bytes, is copied as
// it is. The reserve is only a lower bound, because escapes make the text longer.
std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The NFO of a film as media-centre software writes it, with the usual extra elements the
// reader skips. Some use capitalised element names, a byte-order mark or CRLF line ends.
std::string NfoDocument(Random& random, const Film& film) {
    // Independent draws: about 10% of documents get capitalised tags, 15% get CRLF ends and 5% get
    // a byte-order mark, so a single document can have all three.
    const bool capitals = random.Percent(10);
    const bool crlf = random.Percent(15);
    const bool bom = random.Percent(5);
    const char* end = crlf ? "\r\n" : "\n";
    std::string doc;
    if (bom) {
        doc += "\xEF\xBB\xBF";
    }
    doc += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>") + end;
    doc += std::string("<movie>") + end;
    // Appends one indented element with its value escaped. With capitals set only the first letter
    // changes, so "originaltitle" becomes "Originaltitle".
    auto element = [&](std::string_view name, const std::string& value) {
        const std::string tag = capitals ? Capitalised(name) : std::string(name);
        doc += "  <" + tag + ">" + EscapeXml(value) + "</" + tag + ">" + end;
    };
    const Language language = film.language;
    // The plot is drawn before any element is written so that the outline below can be cut from
    // it.
    const std::string plot = Plot(random, language);
    element("title", film.title);
    element("originaltitle", film.title);
    // Between(40, 95) / 10 gives 4 to 9 and a second draw gives the tenth, so ratings run from 4.0
    // to 9.9. For example, draws of 73 and 5 give "7.5".
    element("rating", std::to_string(random.Between(40, 95) / 10) + "." +
                          std::to_string(random.Between(0, 9)));
    element("year", std::to_string(film.year));
    if (random.Percent(20)) {
        // English outlines stop before the first full stop, e.g. "Based on a true story from
        // Vienna". Chinese and Japanese plots contain no newline, so find returns npos and the
        // outline is the whole plot.
        element("outline", plot.substr(0, plot.find(language == Language::kEnglish ? '.' : '\n')));
    }
    element("plot", plot);
    element("runtime", std::to_string(random.Between(78, 185)));
    element("mpaa", std::string(random.Pick(kRatings)));
    char imdb[16];
    // %07d pads to seven digits, so 100000 becomes "tt0100000". The largest value still fits the
    // 16-byte buffer.
    std::snprintf(imdb, sizeof imdb, "tt%07d", random.Between(100000, 9999999));
    element("id", imdb);
    doc += "  <uniqueid type=\"tmdb\" default=\"true\">" +
           std::to_string(random.Between(1000, 999999)) + "</uniqueid>" + end;
    // The first genre is always the film's own, which matches its top folder. Later ones are
    // random and may repeat it.
    const int genres = random.Between(1, 4);
    for (int g = 0; g < genres; ++g) {
        const auto index = static_cast<std::size_t>(g == 0 ? film.genre : random.Between(0, 17));
        element("genre", std::string(language == Language::kEnglish ? kGenres[index]
                                                                    : kChineseGenres[index]));
    }
    element("studio", std::string(random.Pick(kStudios)));
    char date[16];
    // Days stop at 28 so every month gives a real date. The year is the film's, from 1950 to 2024.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", film.year, random.Between(1, 12),
                  random.Between(1, 28));
    element("premiered", date);
    // Two to ten actors. The capitals flag changes only the outer actor tag; the nested tags stay
    // lower case.
    const int actors = random.Between(2, 10);
    for (int a = 0; a < actors; ++a) {
        const std::string tag = capitals ? "Actor" : "actor";
        doc += "  <" + tag + ">" + end;
        doc += "    <name>" + EscapeXml(ActorName(random, language)) + "</name>" + end;
        doc += "    <role>" + EscapeXml(ActorName(random, language)) + "</role>" + end;
        doc += "    <order>" + std::to_string(a) + "</order>" + end;
        if (random.Percent(60)) {
            doc += "    <thumb>https://image.tmdb.org/t/p/original/" +
                   std::to_string(random.Next() % 100000000) + ".jpg</thumb>" + end;
        }
        doc += "  </" + tag + ">" + end;
    }
    doc += std::string("</movie>") + end;
    return doc;
}

// A file name made safe: no separators, no leading dot, within the usual 255-byte limit.
std::string SafeName(std::string name) {
    // Slashes become underscores and colons become hyphens. For example "Frozen Harbor: The coast
    // (1987)" becomes "Frozen Harbor- The coast (1987)".
    for (char& c : name) {
        if (c == '/' || c == ':') {
            c = c == ':' ? '-' : '_';
        }
    }
    // Leading dots are stripped so that no generated name is a hidden file on POSIX systems.
    while (!name.empty() && name.front() == '.') {
        name.erase(0, 1);
    }
    // The name is cut to 180 bytes, leaving room for suffixes such as "-poster.jpg" under 255.
    // Stepping back over continuation bytes (10xxxxxx) puts the cut at the start of a character,
    // so a three-byte CJK character that straddles byte 180 is dropped whole.
    if (name.size() > 180) {
        std::size_t cut = 180;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

// Spaces become single dots, and apostrophes, colons and ampersands are dropped. "Harbor & Island"
// gives "Harbor.Island", because the second space finds a dot already there.
std::string Dotted(std::string_view title) {
    std::string out;
    for (const char c : title) {
        if (c == ' ') {
            if (!out.empty() && out.back() != '.') out += '.';
        } else if (c != '\'' && c != ':' && c != '&') {
            out += c;
        }
    }
    return out;
}

// Half of the bases are "Title (Year)", two in ten are dotted release-style names, one in ten is
// "[Year] Title" and one in ten is the bare title. The release style draws two more values, only
// in its own branch.
std::string FileBase(Random& random, const Film& film) {
    const std::string year = std::to_string(film.year);
    switch (random.Between(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            return film.title + " (" + year + ")";
        case 5:
        case 6:
            return Dotted(film.title) + "." + year + (random.Percent(50) ? ".1080p" : ".2160p") +
                   (random.Percent(50) ? ".BluRay.x264" : ".WEB-DL.H264.AAC");
        case 7:
            return "[" + year + "] " + film.title;
        default:
            return film.title;
    }
}

// Documentary and Animation override language, so a Chinese animated film lands in "动画" rather
// than "华语电影". English films from before 1980 go under "Classics".
std::string TopFolder(const Film& film) {
    if (kGenres[static_cast<std::size_t>(film.genre)] == "Documentary") return "Documentaries";
    if (kGenres[static_cast<std::size_t>(film.genre)] == "Animation") return "动画";
    switch (film.language) {
        case Language::kChinese:
            return "华语电影";
        case Language::kJapanese:
            return "日本映画";
        case Language::kEnglish:
            break;
    }
    return film.year < 1980 ? "Classics" : "Movies";
}

std::string SecondFolder(const Film& film) {
    if (film.language != Language::kEnglish) {
        // Integer division floors the year to its decade, so 1987 gives "1980年代".
        return std::to_string(film.year / 10 * 10) + "年代";
    }
    // English titles are filed by their first letter after a leading "The ", so "The Silent
    // Harbor" goes under "S". A title starting with anything but A to Z goes under "0-9".
    const char first = film.title.rfind("The ", 0) == 0 ? film.title[4] : film.title[0];
    if (first >= 'A' && first <= 'Z') return std::string(1, first);
    return "0-9";
}

// Bytes of a stand-in video: the container's magic number, then filler.
std::string VideoBytes(Random& random, std::string_view extension) {
    std::string bytes;
    std::string lower(extension);
    // A lower-cased copy is compared, so ".MKV" and ".Mkv" get the same header as ".mkv".
    // Extensions not listed get filler only.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (lower == ".mkv") {
        bytes = std::string("\x1A\x45\xDF\xA3", 4);
    } else if (lower == ".mp4" || lower == ".m4v" || lower == ".mov") {
        bytes = std::string(
            "\0\0\0\x20"
            "ftypisom",
            12);
    } else if (lower == ".avi") {
        bytes = "RIFF\x10\0\0\0AVI ";
    } else if (lower == ".rmvb") {
        bytes = ".RMF";
    }
    // Files are 1024 to 6144 bytes long. Random words are appended eight bytes at a time and the
    // last one is cut back to the exact size.
    const int size = random.Between(1024, 6144);
    while (static_cast<int>(bytes.size()) < size) {
        const std::uint64_t word = random.Next();
        bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    // trunc replaces any existing file with this name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The check comes after close, so a failed open, write or flush all surface here. The
    // exception reaches main, which prints it and returns 1.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// One poster: a vertical colour gradient, a few soft discs, a dark title band with light
// blocks for the lettering, and grain so that it compresses like a photograph.
QImage PosterImage(std::uint64_t seed) {
    // The image depends only on its seed, so the same run seed and pool index always give the same
    // poster.
    Random random(seed);
    QImage image(kPosterWidth, kPosterHeight, QImage::Format_RGB32);
    int top[3];
    int bottom[3];
    for (int c = 0; c < 3; ++c) {
        top[c] = random.Between(0, 255);
        bottom[c] = random.Between(0, 255);
    }
    struct Disc {
        int x, y, r;
        int colour[3];
    };
    // Three to seven discs, with centres anywhere up to and including the right and bottom edges
    // and radii from 80 to 420.
    std::vector<Disc> discs(static_cast<std::size_t>(random.Between(3, 7)));
    for (auto& disc : discs) {
        disc.x = random.Between(0, kPosterWidth);
        disc.y = random.Between(0, kPosterHeight);
        disc.r = random.Between(80, 420);
        for (int& value : disc.colour) value = random.Between(0, 255);
    }
    // The band starts between rows 1050 and 1250 and spans 180 rows, so it ends no lower than row
    // 1430 of 1500.
    const int bandTop = random.Between(1050, 1250);
    std::uint32_t grain = static_cast<std::uint32_t>(random.Next());
    for (int y = 0; y < kPosterHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPosterWidth; ++x) {
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                // Linear blend from the top colour to the bottom one. At y = 750 each channel is
                // halfway, so top 0 and bottom 200 give 100.
                rgb[c] = top[c] + (bottom[c] - top[c]) * y / kPosterHeight;
            }
            for (const auto& disc : discs) {
                const int dx = x - disc.x;
                const int dy = y - disc.y;
                const int d2 = dx * dx + dy * dy;
                if (d2 < disc.r * disc.r) {
                    // The weight falls from 256 at a disc's centre to 0 at its rim, linear in
                    // squared distance. Here d2 stays below r², which is at most 176400, so d2 *
                    // 256 fits in an int.
                    const int weight = 256 - d2 * 256 / (disc.r * disc.r);
                    for (int c = 0; c < 3; ++c) {
                        rgb[c] += (disc.colour[c] - rgb[c]) * weight / 256;
                    }
                }
            }
            if (y >= bandTop && y < bandTop + 180) {
                // Letter blocks cover rows 41 to 109 of the band, in alternate 55-pixel columns
                // between x = 80 and x = 920. The rest of the band is darkened to a quarter.
                const bool letter = (y - bandTop) > 40 && (y - bandTop) < 110 &&
                                    (x / 55) % 2 == 0 && x > 80 && x < 920;
                for (int& value : rgb) value = letter ? 230 : value / 4;
            }
            // Grain comes from its own 32-bit generator, stepped once per pixel without drawing
            // from Random. Its top four bits minus 8 give noise from -8 to 7, added to every
            // channel and clamped to 0 to 255.
            grain = grain * 1664525u + 1013904223u;
            const int noise = static_cast<int>(grain >> 28) - 8;
            for (int& value : rgb) value = std::clamp(value + noise, 0, 255);
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

// lstat does not follow symlinks. Every entry counts as a file or a folder, but each
// device-and-inode pair adds its blocks only once, so a poster with many hard-linked names adds
// its space once. st_blocks is in 512-byte units, so the total is allocated space rather than file
// lengths.
std::uint64_t DiskBytes(const fs::path& root, std::size_t& files, std::size_t& folders) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::uint64_t bytes = 0;
    auto count = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return;
        if (S_ISDIR(info.st_mode)) {
            ++folders;
        } else {
            ++files;
        }
        if (seen.insert({info.st_dev, info.st_ino}).second) {
            bytes += static_cast<std::uint64_t>(info.st_blocks) * 512;
        }
    };
    // The root itself is counted, so an empty tree reports one folder.
    count(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        count(entry.path());
    }
    return bytes;
}

struct Options {
    long films = 0;
    fs::path root;
    std::uint64_t seed = kDefaultSeed;
    int posters = kDefaultPosterPool;
    fs::path manifest;
};

// Usage errors exit with 2, apart from the 1 that Generate and main return for failures.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "gen_library: " << problem << "\n"
              << "usage: gen_library N DIR [--seed S] [--posters K] [--manifest FILE]\n";
    std::exit(2);
}

// Options may appear before, between or after the two positionals. Any other argument starting
// with "--" is refused.
Options ParseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes the next argument by advancing the loop index, so "--seed 7" uses up both words.
        // Usage ends the process when no value is left.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(argument + " needs a value");
            return argv[++i];
        };
        // stoull and stoi throw invalid_argument or out_of_range, both derived from logic_error,
        // so non-numbers and overflow are reported the same way.
        try {
            if (argument == "--seed") {
                options.seed = std::stoull(value());
            } else if (argument == "--posters") {
                options.posters = std::stoi(value());
            } else if (argument == "--manifest") {
                options.manifest = value();
            } else if (argument.rfind("--", 0) == 0) {
                Usage("unknown option " + argument);
            } else {
                positional.push_back(argument);
            }
        } catch (const std::logic_error&) {
            Usage("bad number for " + argument);
        }
    }
    // The first positional is N and the second is DIR.
    if (positional.size() != 2) Usage("needs N and DIR");
    try {
        options.films = std::stol(positional[0]);
    } catch (const std::logic_error&) {
        Usage("N must be a number");
    }
    if (options.films < 1 || options.films > 10'000'000) Usage("N must be between 1 and 10000000");
    if (options.posters < 1 || options.posters > 10'000)
        Usage("--posters must be between 1 and 10000");
    // The root is made absolute, so the summary and every manifest path are absolute too.
    options.root = fs::absolute(positional[1]);
    return options;
}

int Generate(const Options& options) {
    const auto started = std::chrono::steady_clock::now();
    std::error_code error;
    // A non-empty root is refused, so the counts and disk space describe only this run and no
    // existing file is overwritten.
    if (fs::exists(options.root) && !fs::is_empty(options.root, error)) {
        std::cerr << "gen_library: " << options.root.string() << " exists and is not empty\n";
        return 1;
    }
    fs::create_directories(options.root);

    // The poster pool lives in a scratch folder inside the tree (so links stay on one file
    // system) and is removed at the end; the links keep the images.
    const fs::path pool = options.root / ".gen_library_posters";
    fs::create_directories(pool);
    std::vector<fs::path> posters;
    std::uint64_t posterBytes = 0;
    for (int k = 0; k < options.posters; ++k) {
        const fs::path path = pool / ("poster" + std::to_string(k) + ".jpg");
        QImageWriter writer(QString::fromStdString(path.string()), "jpeg");
        writer.setQuality(88);
        // Each pool entry gets its own seed derived from the run seed, and the multiply wraps
        // modulo 2^64. Encoding needs Qt's JPEG image format plug-in; without it the write fails
        // and the run stops.
        if (!writer.write(PosterImage(options.seed * 1000003u + static_cast<std::uint64_t>(k)))) {
            std::cerr << "gen_library: cannot write a JPEG (" << writer.errorString().toStdString()
                      << "): is the Qt JPEG plug-in installed?\n";
            return 1;
        }
        // Sums the sizes of the distinct encoded JPEGs only, for the summary.
        posterBytes += fs::file_size(path);
        posters.push_back(path);
    }

    // Film choices use their own sequence from the seed. Each poster pick is a single draw
    // whatever K is, so changing --posters changes only which image each film links to.
    Random random(options.seed);
    // Bases are unique across the whole tree. A repeat gets the film's index appended, so a second
    // "Harbor & Island (1990)" drawn as film 42 becomes "Harbor & Island (1990) 42".
    std::unordered_set<std::string> usedBases;  // poster names must not collide in one folder
    // Remembers folders already created so that create_directories runs once per folder.
    std::unordered_set<std::string> madeFolders;
    std::ofstream manifest;
    if (!options.manifest.empty()) {
        manifest.open(options.manifest, std::ios::trunc);
        if (!manifest) {
            std::cerr << "gen_library: cannot write " << options.manifest.string() << "\n";
            return 1;
        }
    }
    long withoutNfo = 0, cjk = 0, upperVideo = 0, upperNfo = 0, subtitles = 0, fanArt = 0,
         linkFailures = 0, looseFilms = 0;
    std::array<long, 6> posterNames{};

    // Repeats weight the draw: five of twelve give .mkv, three give .mp4 and the rest one each.
    constexpr std::array<std::string_view, 12> kVideoExtensions = {".mkv", ".mkv",  ".mkv", ".mkv",
                                                                   ".mkv", ".mp4",  ".mp4", ".mp4",
                                                                   ".avi", ".rmvb", ".m4v", ".mov"};
    constexpr std::array<std::string_view, 4> kUpperVideoExtensions = {".MKV", ".Mkv", ".MP4",
                                                                       ".AVI"};
    constexpr std::array<std::string_view, 5> kCollections = {
        "Trilogy Collection", "Director's Cut", "合集", "Extended Editions", "Box Set"};

    for (long i = 0; i < options.films; ++i) {
        Film film;
        // Draws 0 to 21 give Chinese (22%), 22 to 27 give Japanese (6%) and the rest English
        // (72%).
        const int language = random.Between(0, 99);
        film.language = language < 22   ? Language::kChinese
                        : language < 28 ? Language::kJapanese
                                        : Language::kEnglish;
        film.title = film.language == Language::kChinese    ? ChineseTitle(random)
                     : film.language == Language::kJapanese ? JapaneseTitle(random)
                                                            : EnglishTitle(random);
        film.year = random.Between(1950, 2024);
        film.genre = random.Between(0, static_cast<int>(kGenres.size()) - 1);
        if (film.language != Language::kEnglish) ++cjk;

        std::string base = SafeName(FileBase(random, film));
        if (!usedBases.insert(base).second) {
            base = SafeName(base + " " + std::to_string(i));
            usedBases.insert(base);
        }

        fs::path folder = options.root / TopFolder(film) / SecondFolder(film);
        // 5% of films nest under a collection folder inside their letter or decade folder.
        if (random.Percent(5)) {
            folder /= std::string(random.Pick(kCollections));
        }
        // Loose films sit directly in the letter, decade or collection folder instead of a folder
        // of their own, so several films share it.
        const bool loose = random.Percent(15);  // shares its folder with other films
        if (loose) {
            ++looseFilms;
        } else {
            folder /= base;
        }
        if (madeFolders.insert(folder.string()).second) {
            fs::create_directories(folder);
        }

        // 7% of videos take an upper- or mixed-case extension. The count below tests the first
        // letter after the dot, so ".Mkv" is counted.
        std::string extension(random.Percent(7) ? random.Pick(kUpperVideoExtensions)
                                                : random.Pick(kVideoExtensions));
        if (extension[1] >= 'A' && extension[1] <= 'Z') ++upperVideo;
        const fs::path video = folder / (base + extension);
        WriteFile(video, VideoBytes(random, extension));

        fs::path nfo;
        // 9% of films get no NFO and leave nfo empty, which gives an empty third column in the
        // manifest.
        if (random.Percent(9)) {
            ++withoutNfo;
        } else {
            const int style = random.Between(0, 99);
            // Of the films with an NFO, 80% use ".nfo", 10% ".Nfo" and 10% ".NFO", and both upper
            // forms are counted.
            const char* nfoExtension = style < 80 ? ".nfo" : style < 90 ? ".Nfo" : ".NFO";
            if (style >= 80) ++upperNfo;
            nfo = folder / (base + nfoExtension);
            WriteFile(nfo, NfoDocument(random, film));
        }

        // Poster names in the lookup's order of preference; "poster.jpg" only where the film
        // has its folder to itself.
        static constexpr std::array<std::string_view, 6> kPosterSuffixes = {
            "-poster.jpg", "_poster.jpg", " poster.jpg", ".jpg", "poster.jpg", "-poster.JPG"};
        int kind = 0;
        const int pick = random.Between(0, 99);
        // A draw from 0 to 99 gives 45% "-poster", 10% "_poster", 5% " poster", 15% "<base>.jpg",
        // 20% "poster.jpg" and 5% "-poster.JPG".
        kind = pick < 45 ? 0 : pick < 55 ? 1 : pick < 60 ? 2 : pick < 75 ? 3 : pick < 95 ? 4 : 5;
        // Several films share a loose folder, so a shared "poster.jpg" name would collide. Those
        // films fall back to the "-poster" name.
        if (loose && kind == 4) kind = 0;
        ++posterNames[static_cast<std::size_t>(kind)];
        // Only kind 4 drops the base; every other kind puts the base before its suffix.
        const fs::path poster =
            kind == 4
                ? folder / "poster.jpg"
                : folder / (base + std::string(kPosterSuffixes[static_cast<std::size_t>(kind)]));
        const fs::path& source =
            posters[static_cast<std::size_t>(random.Between(0, options.posters - 1))];
        // The error_code overload reports failure instead of throwing and clears error on success,
        // so the check sees only this call. On refusal the image is copied instead, and copy_file
        // without an error_code throws on failure, which main reports.
        fs::create_hard_link(source, poster, error);
        if (error) {
            ++linkFailures;
            fs::copy_file(source, poster, fs::copy_options::overwrite_existing);
        }

        // 30% of films get a one-cue subtitle file, and 70% of those are Chinese.
        if (random.Percent(30)) {
            ++subtitles;
            WriteFile(folder / (base + (random.Percent(70) ? ".zh.srt" : ".en.srt")),
                      "1\n00:00:01,000 --> 00:00:04,000\n...\n\n");
        }
        // Fan art goes only in a film's own folder, because its name is fixed. A refused link is
        // only counted and is not replaced by a copy.
        if (!loose && random.Percent(15)) {
            ++fanArt;
            fs::create_hard_link(
                posters[static_cast<std::size_t>(random.Between(0, options.posters - 1))],
                folder / "fanart.jpg", error);
            if (error) ++linkFailures;
        }
        if (manifest.is_open()) {
            // One tab-separated line per film: the video path, the poster path, then the NFO path
            // or nothing.
            manifest << video.string() << '\t' << poster.string() << '\t' << nfo.string() << '\n';
        }
    }
    // Removing the pool deletes only those names; linked posters keep their data through their
    // other names. This runs before DiskBytes, so the pool is left out of the counts.
    fs::remove_all(pool);
    if (manifest.is_open()) {
        manifest.close();
        // Checked after close so that a failed flush of the manifest still makes the run fail.
        if (!manifest) {
            std::cerr << "gen_library: cannot write " << options.manifest.string() << "\n";
            return 1;
        }
    }

    std::size_t files = 0;
    std::size_t folders = 0;
    // The file count includes every poster and fan-art name, while disk space counts each linked
    // image once.
    const std::uint64_t disk = DiskBytes(options.root, files, folders);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << std::fixed << std::setprecision(1) << "gen_library: " << options.films
              << " films in " << options.root.string() << " (seed " << options.seed << "), "
              << seconds << " s\n"
              << "  " << folders << " folders, " << files << " files: " << options.films
              << " videos (" << upperVideo << " with upper-case extensions), "
              << options.films - withoutNfo << " NFO (" << upperNfo << " .Nfo/.NFO), " << withoutNfo
              << " without NFO, " << subtitles << " subtitles, " << fanArt << " fan-art pictures\n"
              << "  " << cjk << " CJK titles, " << looseFilms
              << " films sharing a folder with others\n"
              << "  posters 1000 x 1500: " << options.posters << " distinct JPEGs ("
              << static_cast<double>(posterBytes) / 1e6 << " MB) hard-linked"
              << (linkFailures > 0 ? " (some copied: links refused)" : "") << "; names: -poster "
              << posterNames[0] << ", _poster " << posterNames[1] << ", ' poster' "
              << posterNames[2] << ", <base>.jpg " << posterNames[3] << ", poster.jpg "
              << posterNames[4] << ", -poster.JPG " << posterNames[5] << "\n"
              << "  disk space: " << static_cast<double>(disk) / 1e6 << " MB\n";
    return 0;
}

}  // namespace

// ParseOptions sits outside the try because it ends the process itself on bad input. Exceptions
// from Generate, such as filesystem errors or WriteFile failures, become exit code 1.
int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    try {
        return Generate(options);
    } catch (const std::exception& error) {
        std::cerr << "gen_library: " << error.what() << "\n";
        return 1;
    }
}
