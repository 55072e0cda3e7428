// The matching benchmark. A catalogue of films with the confusers users meet (remakes with the
// same title, short titles inside longer ones, numbers that are titles, Chinese titles in both
// scripts) is served by a loopback stand-in that searches the way the service does: every word
// of the query in the title or the original title, narrowed to a primary release year when
// asked. A labelled set of release names, written the many ways downloads are named, is matched
// against it.
#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "library/settings.h"
#include "metadata/release_name.h"
#include "online/film_match.h"
#include "support/loopback_http_server.h"

namespace {

using namespace cineshelf;
using nlohmann::json;

// One catalogue entry. The search route and the per-film routes both build their JSON from these
// fields. When `english` is empty, the film's route offers an empty translations list.
struct Film {
    int id;
    std::string title;      // as the service gives it in zh-CN
    std::string original;   // original_title
    std::string date;       // primary release date
    std::string english{};  // the English translation's title, when it differs
};

// Search replies list their hits in this order. Remakes share an original title and differ only in
// `date`, so for them only the year filter in Fits narrows the hits.
const std::vector<Film> kCatalogue = {
    {5548, "机械战警", "RoboCop", "1987-07-17"},
    {97020, "机械战警", "RoboCop", "2014-01-30"},
    {620, "捉鬼敢死队", "Ghostbusters", "1984-06-07"},
    {43074, "超能敢死队", "Ghostbusters", "2016-07-14"},
    {564, "木乃伊", "The Mummy", "1999-05-06"},
    {282035, "新木乃伊", "The Mummy", "2017-06-06"},
    {15849, "木乃伊", "The Mummy", "1932-12-22"},
    {348, "异形", "Alien", "1979-05-25"},
    {575088, "异形战争", "Alien Warfare", "2019-04-05"},
    {679, "异形2", "Aliens", "1986-07-18"},
    {10316, "异形3", "Alien³", "1992-05-22"},
    {8077, "异形4", "Alien Resurrection", "1997-11-12"},
    {7214, "卡特教练", "Coach Carter", "2005-01-14"},
    {866463, "卡特", "Carter", "2022-08-05"},
    {530915, "1917", "1917", "2019-12-25"},
    {14161, "2012", "2012", "2009-10-10"},
    {1271, "斯巴达300勇士", "300", "2007-03-07"},
    {335984, "银翼杀手2049", "Blade Runner 2049", "2017-10-04"},
    {78, "银翼杀手", "Blade Runner", "1982-06-25"},
    {62, "2001太空漫游", "2001: A Space Odyssey", "1968-04-02"},
    {603, "黑客帝国", "The Matrix", "1999-03-30"},
    {604, "黑客帝国2：重装上阵", "The Matrix Reloaded", "2003-05-15"},
    {535167, "流浪地球", "流浪地球", "2019-02-05", "The Wandering Earth"},
    {842675, "流浪地球2", "流浪地球2", "2023-01-22"},
    {10775, "无间道", "無間道", "2002-12-12", "Infernal Affairs"},
    {11647, "无间道2", "無間道II", "2003-10-01", "Infernal Affairs II"},
    {1366, "洛奇", "Rocky", "1976-11-21"},
    {1246, "洛奇2", "Rocky II", "1979-06-15"},
    {1371, "洛奇3", "Rocky III", "1982-05-28"},
    {1374, "洛奇4", "Rocky IV", "1985-11-27"},
    {550, "搏击俱乐部", "Fight Club", "1999-10-15"},
    {949, "盗火线", "Heat", "1995-12-15"},
    {13, "阿甘正传", "Forrest Gump", "1994-06-23"},
    {278, "肖申克的救赎", "The Shawshank Redemption", "1994-09-23"},
    {680, "低俗小说", "Pulp Fiction", "1994-09-10"},
    {155, "蝙蝠侠：黑暗骑士", "The Dark Knight", "2008-07-16"},
    {27205, "盗梦空间", "Inception", "2010-07-15"},
    {157336, "星际穿越", "Interstellar", "2014-11-05"},
    {10494, "霸王别姬", "霸王別姬", "1993-01-01", "Farewell My Concubine"},
    {11104, "重庆森林", "重慶森林", "1994-07-14", "Chungking Express"},
    {37165, "楚门的世界", "The Truman Show", "1998-06-04"},
    {120, "指环王1：护戒使者", "The Lord of the Rings: The Fellowship of the Ring", "2001-12-18"},
    {671, "哈利·波特与魔法石", "Harry Potter and the Philosopher's Stone", "2001-11-16"},
    {12445, "哈利·波特与死亡圣器(下)", "Harry Potter and the Deathly Hallows: Part 2",
     "2011-07-07"},
    {424, "辛德勒的名单", "Schindler's List", "1993-11-30"},
    {98, "角斗士", "Gladiator", "2000-05-01"},
    {1124, "致命魔术", "The Prestige", "2006-10-17"},
    {496243, "寄生虫", "기생충", "2019-05-30", "Parasite"},
    {11216, "天堂电影院", "Nuovo Cinema Paradiso", "1988-11-17", "Cinema Paradiso"},
    {129, "千与千寻", "千と千尋の神隠し", "2001-07-20", "Spirited Away"},
    {4935, "哈尔的移动城堡", "ハウルの動く城", "2004-09-09", "Howl's Moving Castle"},
    {235, "伴我同行", "Stand by Me", "1986-08-08"},
    {640, "猫鼠游戏", "Catch Me If You Can", "2002-12-16"},
    {1642, "网络惊魂", "The Net", "1995-07-28"},
    {77, "记忆碎片", "Memento", "2000-10-11"},
    {329865, "降临", "Arrival", "2016-11-10"},
    {101, "这个杀手不太冷", "Léon", "1994-09-14", "Léon: The Professional"},
    {51533, "让子弹飞", "让子弹飞", "2010-12-16", "Let the Bullets Fly"},
    {146, "卧虎藏龙", "臥虎藏龍", "2000-07-07", "Crouching Tiger, Hidden Dragon"},
};

// The names of a film as downloads are named, and the film they are (0: not in the catalogue).
struct Labelled {
    // This may carry a folder before a '/'. ReadReleaseName gets the whole string, so folder and
    // file name are both there to read.
    std::string path;
    // Turned into text with std::to_string and compared with a candidate's filmId, so 0 can never
    // equal a catalogue id.
    int id;
    // Groups the rows of PrintByKind's table. Kinds come out in std::map order, that is,
    // alphabetically.
    std::string kind = "general";  // the kind of name, for the table by kind
};

// main calls this once and shares the vector with every threshold pass and with PrintByKind, so
// all of them judge the same names.
std::vector<Labelled> LabelledSet() {
    std::vector<Labelled> set = {
        {"RoboCop.1987.1080p.BluRay.x264-AMIABLE.mkv", 5548},
        {"RoboCop (2014)/RoboCop.2014.720p.WEB-DL.DD5.1.H264-RARBG.mkv", 97020},
        {"Ghostbusters.1984.REMASTERED.2160p.UHD.BluRay.x265-TERMiNAL.mkv", 620},
        {"Ghostbusters.2016.EXTENDED.1080p.BluRay.x264-SPARKS.mkv", 43074},
        {"The.Mummy.1999.1080p.BluRay.x264.DTS-FGT.mkv", 564},
        {"The Mummy (2017) [1080p] [YTS.AM]/The.Mummy.2017.1080p.BluRay.x264-[YTS.AM].mp4", 282035},
        {"The.Mummy.1932.720p.BluRay.x264-PSYCHD.mkv", 15849},
        {"Alien.1979.Directors.Cut.1080p.BluRay.x264-AMIABLE.mkv", 348},
        {"Alien.1980.mkv", 348},  // a year off
        {"Alien.Warfare.2019.1080p.WEB-DL.H264.AC3-EVO.mkv", 575088},
        {"Aliens.1986.Special.Edition.1080p.BluRay.x264.mkv", 679},
        {"Alien.Resurrection.1997.720p.BluRay.x264.mkv", 8077},
        {"Coach.Carter.2005.1080p.BluRay.x264.mkv", 7214},
        {"Carter.2022.KOREAN.1080p.NF.WEB-DL.DDP5.1.x264-SMURF.mkv", 866463},
        {"1917.2019.1080p.BluRay.x264-SPARKS.mkv", 530915},
        {"1917 (2019)/1917.mkv", 530915},
        {"2012.2009.1080p.BluRay.x264.mkv", 14161},
        {"300.2006.1080p.BluRay.x264.mkv", 1271},  // a year off: the festival year
        {"Blade.Runner.2049.2017.1080p.BluRay.x264-SPARKS.mkv", 335984},
        {"Blade.Runner.1982.The.Final.Cut.1080p.BluRay.x264.mkv", 78},
        {"2001.A.Space.Odyssey.1968.1080p.BluRay.x264.mkv", 62},
        {"The.Matrix.1999.1080p.BluRay.x264-GROUP.mkv", 603},
        {"Matrix (1999)/movie.mkv", 603},
        {"The.Matrix.Reloaded.2003.1080p.BluRay.x264.mkv", 604},
        {"[阳光电影www.ygdy8.com].流浪地球.2019.HD.1080p.国语中字.mkv", 535167},
        {"【高清影视之家发布 www.hdbthd.com】流浪地球2[国语配音+中文字幕].2023.2160p.mkv", 842675},
        {"無間道.2002.BluRay.1080p.粤语中字.mkv", 10775},
        {"无间道.Infernal.Affairs.2002.1080p.mkv", 10775},
        {"Rocky.1976.1080p.BluRay.x264.mkv", 1366},
        {"Rocky.II.1979.1080p.BluRay.x264.mkv", 1246},
        {"Rocky.III.1982.1080p.BluRay.x264.mkv", 1371},
        {"Rocky.3.1982.720p.mkv", 1371},
        {"Rocky IV (1985)/Rocky.IV.1985.CD1.avi", 1374},
        {"Rocky IV (1985)/Rocky.IV.1985.CD2.avi", 1374},
        {"Fight.Club.1999.10th.Anniversary.Edition.1080p.BluRay.x264.mkv", 550},
        {"fight club (1999).mp4", 550},
        {"Heat.1995.Directors.Definitive.Edition.2160p.UHD.BluRay.x265.mkv", 949},
        {"Forrest.Gump.1994.1080p.BluRay.x264.mkv", 13},
        {"The.Shawshank.Redemption.1994.1080p.BluRay.x264.mkv", 278},
        {"Pulp.Fiction.1994.1080p.BluRay.x264.mkv", 680},
        {"The.Dark.Knight.2008.IMAX.1080p.BluRay.x264.mkv", 155},
        {"Inception.2010.1080p.BluRay.x264.mkv", 27205},
        {"Interstellar.2014.2160p.UHD.BluRay.x265.10bit.HDR.DTS-HD.MA.5.1-SWTYBLZ.mkv", 157336},
        {"星际穿越.Interstellar.2014.IMAX.1080p.国英双语.中英字幕.mkv", 157336},
        {"霸王别姬.1993.1080p.BluRay.mkv", 10494},
        {"重慶森林.1994.BluRay.mkv", 11104},
        {"The.Truman.Show.1998.1080p.BluRay.x264.mkv", 37165},
        {"The.Lord.of.the.Rings.The.Fellowship.of.the.Ring.2001.EXTENDED.1080p.BluRay.x264.mkv",
         120},
        {"Harry.Potter.and.the.Deathly.Hallows.Part.2.2011.1080p.BluRay.x264.mkv", 12445},
        {"Schindlers.List.1993.1080p.BluRay.x264.mkv", 424},
        {"Gladiator.2000.Extended.Remastered.1080p.BluRay.x264.mkv", 98},
        {"The.Prestige.2006.1080p.BluRay.x264.mkv", 1124},
        {"寄生虫.2019.1080p.韩语中字.mkv", 496243},
        {"天堂电影院.1988.导演剪辑版.1080p.mkv", 11216},
        {"哈尔的移动城堡.2004.1080p.国日双语.mkv", 4935},
        // Known abroad by another title than the service's zh-CN and original ones.
        {"Infernal.Affairs.2002.1080p.BluRay.x264.mkv", 10775},
        {"Infernal.Affairs.II.2003.720p.mkv", 11647},
        {"Farewell.My.Concubine.1993.1080p.BluRay.x264.mkv", 10494},
        {"Chungking.Express.1994.Criterion.1080p.BluRay.mkv", 11104},
        {"Parasite.2019.1080p.BluRay.x264.mkv", 496243},
        {"Cinema.Paradiso.1988.Directors.Cut.1080p.mkv", 11216},
        {"Spirited.Away.2001.1080p.BluRay.x264.mkv", 129},
        {"Howls.Moving.Castle.2004.1080p.BluRay.mkv", 4935},
        {"The.Wandering.Earth.2019.1080p.WEB-DL.mkv", 535167},
        // Not in the catalogue: nothing may be taken for them.
        {"Some.Home.Video.2015.mkv", 0},
        {"The.Unknown.Film.1999.1080p.mkv", 0},
        {"Alien.Covenant.2017.1080p.mkv", 0},
        {"Heat.Wave.2021.mkv", 0},
        // Made-up file names inside a folder named after the release.
        {"Inception.2010.1080p.BluRay.x264-SPARKS/sparks-inception-1080p.mkv", 27205, "obfuscated"},
        {"Arrival.2016.2160p.UHD.BluRay.x265-TERMiNAL/terminal-arrival.mkv", 329865, "obfuscated"},
        {"Memento.2000.REMASTERED.1080p.BluRay.x264-AMIABLE/ami-mem-1080p.mkv", 77, "obfuscated"},
        {"The.Prestige.2006.720p.BluRay.x264-SiNNERS/sinners-tp720.mkv", 1124, "obfuscated"},
        // Disc rippers' output in a folder named after the film.
        {"Inception (2010)/title_t00.mkv", 27205, "ripper"},
        {"Heat (1995)/D1_t00.mkv", 949, "ripper"},
        {"Gladiator (2000)/A1_t01.mkv", 98, "ripper"},
        {"The Truman Show (1998)/title_t03.mkv", 37165, "ripper"},
        // The other Chinese script than the service's title and original title.
        {"讓子彈飛.2010.1080p.BluRay.mkv", 51533, "script"},
        {"阿甘正傳.1994.1080p.mkv", 13, "script"},
        {"盜夢空間.2010.BluRay.1080p.mkv", 27205, "script"},
        {"星際穿越 (2014)/星際穿越.2014.mkv", 157336, "script"},
        {"卧虎藏龙.2000.1080p.mkv", 146, "script"},
        // Words that end like site addresses.
        {"Stand.by.Me.1986.1080p.BluRay.x264.mkv", 235, "site-word"},
        {"Catch.Me.If.You.Can.2002.720p.BluRay.mkv", 640, "site-word"},
        {"The.Net.1995.1080p.WEB-DL.mkv", 1642, "site-word"},
        // Junk people add to names.
        {"Pulp Fiction (1994) #cult.mkv", 680, "junk"},
        {"Memento 100% Uncut (2001).mkv", 77, "junk"},
        {"🎬 Spirited Away (2001) 🐉.mkv", 129, "junk"},
        {"Heat (1995) ★★★★★.mkv", 949, "junk"},
        {"Léon (1994)/Leon.The.Professional.1994.1080p.mkv", 101, "folder"},
    };
    return set;
}

// The service does not fold the Chinese scripts: every Chinese character of the query must
// stand, as written, in one of the film's titles.
bool ChineseFits(const Film& film, const std::string& query) {
    // The titles are joined so that a character may be found in any of the three. The check is per
    // character, so the query's characters need not be next to each other or in the same order as
    // in a title.
    const std::string titles = film.title + film.original + film.english;
    for (std::size_t i = 0; i < query.size();) {
        const auto lead = static_cast<unsigned char>(query[i]);
        // The length comes from the UTF-8 lead byte: 0xF0 and up gives four bytes, 0xE0 and up
        // three, 0xC0 and up two, anything else one. A Chinese ideograph is a three-byte sequence,
        // so it takes the substr check below.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Only three-byte characters are held to this exact-bytes test. Letters, digits and other
        // lengths are left to the word check in Fits.
        if (length == 3 && titles.find(query.substr(i, 3)) == std::string::npos) return false;
        i += length;
    }
    return true;
}

bool Fits(const Film& film, const std::string& query, const std::string& year) {
    // An empty year means no narrowing. Otherwise the year must equal the date's first four
    // characters. For example, "1980" against "1979-05-25" fails, so a search for Alien with that
    // year returns nothing.
    if (!year.empty() && film.date.compare(0, 4, year) != 0) return false;
    // This runs on the raw query before NormaliseTitle, so the script check sees the characters
    // exactly as they were sent.
    if (!ChineseFits(film, query)) return false;
    // The service's search knows a film by its translations' titles as well.
    const std::string title = NormaliseTitle(film.title) + " " + NormaliseTitle(film.english);
    const std::string original = NormaliseTitle(film.original);
    std::string word;
    // The extra space makes the loop flush the last word through the same branch as the others.
    const std::string words = NormaliseTitle(query) + ' ';
    for (char c : words) {
        if (c != ' ') {
            word += c;
            continue;
        }
        // A word only needs to occur as a substring of either string, so a short word also fits
        // inside a longer one. Different words may be found in different strings. Empty words,
        // from repeated spaces, are skipped.
        if (!word.empty() && title.find(word) == std::string::npos &&
            original.find(word) == std::string::npos) {
            return false;
        }
        word.clear();
    }
    return true;
}

std::string QueryValue(const std::string& query, const std::string& name) {
    const auto start = query.find(name + "=");
    if (start == std::string::npos) return {};
    // When the parameter is the last one, `end` is npos. The length below then wraps to a huge
    // value, which substr clamps to the rest of the string.
    const auto end = query.find('&', start);
    std::string encoded = query.substr(start + name.size() + 1, end - start - name.size() - 1);
    std::string value;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // In form encoding '+' stands for a space, so it has to be turned back before '%' escapes
        // are handled.
        if (encoded[i] == '+') {
            value += ' ';
        } else if (encoded[i] == '%' && i + 2 < encoded.size()) {
            // Two hex digits become one byte. A multibyte UTF-8 character arrives as several
            // escapes and comes back byte by byte, which restores what ChineseFits walks.
            value += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += encoded[i];
        }
    }
    return value;
}

// At the default threshold, by kind of name: how many were taken and right, taken and wrong,
// and of those left to the user, how many have the right film among the first three.
void PrintByKind(const std::vector<Labelled>& set) {
    // names counts every name of a kind. right counts correct acceptances plus absent films left
    // untaken. wrong counts acceptances of another film. review counts names not taken for a
    // catalogue film, and reviewTop3 counts those whose film is among the first three candidates.
    struct Tally {
        int names = 0, right = 0, wrong = 0, review = 0, reviewTop3 = 0;
    };
    std::map<std::string, Tally> kinds;
    // One matcher at the default threshold serves the whole set, so the request rate printed at
    // the end covers every name.
    FilmMatcher matcher(LoadTmdbSettings());
    for (const Labelled& labelled : set) {
        const FilmMatch match = matcher.Match(ReadReleaseName(labelled.path));
        Tally& tally = kinds[labelled.kind];
        ++tally.names;
        const std::string want = std::to_string(labelled.id);
        // An acceptance is judged by the first candidate only.
        if (match.decision == MatchDecision::kAccepted) {
            (match.candidates.front().filmId == want ? tally.right : tally.wrong)++;
            continue;
        }
        // A name with no catalogue film that was not accepted is counted right: nothing was taken
        // for it.
        if (labelled.id == 0) {
            ++tally.right;  // nothing taken for a film the service does not have: right
            continue;
        }
        ++tally.review;
        // Only the first three candidates count, as that is what the table reports for names left
        // to the user.
        for (std::size_t i = 0; i < match.candidates.size() && i < 3; ++i) {
            if (match.candidates[i].filmId == want) {
                ++tally.reviewTop3;
                break;
            }
        }
    }
    std::printf("\nby kind, score %.2f\n%-12s %6s %6s %6s %7s %12s\n", kDefaultMinMatchScore,
                "kind", "names", "right", "wrong", "review", "review top3");
    for (const auto& [kind, tally] : kinds) {
        std::printf("%-12s %6d %6d %6d %7d %12d\n", kind.c_str(), tally.names, tally.right,
                    tally.wrong, tally.review, tally.reviewTop3);
    }
    // An empty set prints 0 instead of dividing by zero.
    std::printf("requests a name: %.2f\n",
                set.empty() ? 0.0 : static_cast<double>(matcher.RequestsSent()) / set.size());
}

}  // namespace

int main() {
    test::LoopbackHttpServer server;
    if (!server.listening()) return 1;
    // The server's address is written into the settings before any LoadTmdbSettings call below, so
    // every matcher built afterwards sends its requests here.
    WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
    // The search route decodes `query` and `primary_release_year` from the request and returns, as
    // a single page, every catalogue film that Fits accepts.
    server.Route("/3/search/movie", [](const test::HttpRequest& request) {
        const std::string query = QueryValue(request.query, "query");
        const std::string year = QueryValue(request.query, "primary_release_year");
        json results = json::array();
        for (const Film& film : kCatalogue) {
            if (!Fits(film, query, year)) continue;
            // Every result carries the same poster path. Only ids, titles and dates tell the films
            // apart.
            results.push_back({{"id", film.id},
                               {"title", film.title},
                               {"original_title", film.original},
                               {"release_date", film.date},
                               {"poster_path", "/p.jpg"}});
        }
        return test::Reply(json{{"page", 1}, {"results", results}}.dump());
    });

    // Each film gets its own fixed reply at /3/movie/<id>, built once here. Its translations list
    // holds at most an English entry marked en and US.
    for (const Film& film : kCatalogue) {
        json translations = json::array();
        if (!film.english.empty()) {
            translations.push_back({{"iso_639_1", "en"},
                                    {"iso_3166_1", "US"},
                                    {"data", {{"title", film.english}, {"overview", ""}}}});
        }
        server.Route("/3/movie/" + std::to_string(film.id),
                     test::Reply(json{{"id", film.id},
                                      {"title", film.title},
                                      {"original_title", film.original},
                                      {"release_date", film.date},
                                      {"translations", {{"translations", translations}}}}
                                     .dump()));
    }

    const auto set = LabelledSet();
    // Names with id 0 are left out of the second count, because they have no film to be found.
    std::printf("labelled names: %zu (%zu of films in the catalogue of %zu)\n", set.size(),
                static_cast<std::size_t>(std::count_if(
                    set.begin(), set.end(), [](const Labelled& l) { return l.id != 0; })),
                kCatalogue.size());
    std::printf("%-6s %9s %9s %9s %12s %9s %9s\n", "score", "accepted", "right", "wrong",
                "precision", "recall", "top3");
    // Each threshold gets a fresh matcher built with that minimum score, so the passes are
    // compared over the same names.
    for (const double minScore : {0.75, 0.8, 0.85, 0.9, 0.95}) {
        FilmMatcher matcher(LoadTmdbSettings(), minScore);
        int accepted = 0, right = 0, wrong = 0, rest = 0, restFound = 0, known = 0;
        const auto started = std::chrono::steady_clock::now();
        for (const Labelled& labelled : set) {
            const FilmMatch match = matcher.Match(ReadReleaseName(labelled.path));
            const std::string want = std::to_string(labelled.id);
            if (labelled.id != 0) ++known;
            if (match.decision == MatchDecision::kAccepted) {
                ++accepted;
                (match.candidates.front().filmId == want ? right : wrong)++;
                // Exact comparison works because `minScore` takes the very literal 0.85 from the
                // list. Wrong acceptances are listed only for that pass.
                if (minScore == 0.85 && match.candidates.front().filmId != want) {
                    std::printf("  wrong: %s -> %s\n", labelled.path.c_str(),
                                match.candidates.front().filmId.c_str());
                }
                continue;
            }
            // Names with no catalogue film that were not accepted drop out of both recall and the
            // top-three rate.
            if (labelled.id == 0) continue;
            ++rest;
            for (std::size_t i = 0; i < match.candidates.size() && i < 3; ++i) {
                if (match.candidates[i].filmId == want) {
                    ++restFound;
                    break;
                }
            }
            // At 0.85, each name not taken is printed with its best candidate and that candidate's
            // score, or "no hit" when the search found nothing.
            if (minScore == 0.85) {
                std::printf("  not taken: %s (%s)\n", labelled.path.c_str(),
                            match.candidates.empty()
                                ? "no hit"
                                : (match.candidates.front().title + " " +
                                   std::to_string(match.candidates.front().score))
                                      .c_str());
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Precision is right over accepted. Recall is right over known, so wrong acceptances and
        // untaken names both lower it. For example, 60 known names with 55 accepted and 53 right
        // give 96.4% and 88.3%. The top-three rate prints 100 when no name was left.
        std::printf("%-6.2f %9d %9d %9d %11.1f%% %8.1f%% %8.1f%%   (%d requests, %.2f s)\n",
                    minScore, accepted, right, wrong, accepted ? 100.0 * right / accepted : 0.0,
                    known ? 100.0 * right / known : 0.0, rest ? 100.0 * restFound / rest : 100.0,
                    matcher.RequestsSent(), seconds);
    }
    // The by-kind table follows the threshold sweep and uses its own matcher at the default score.
    PrintByKind(set);
    return 0;
}
