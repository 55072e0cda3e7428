#include "metadata/sidecars.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "library/posix_file.h"
#include "library/program_folder.h"
#include "library/settings.h"
#include "library/split_text.h"
#include "metadata/film_layout.h"
#include "metadata/nfo.h"

namespace cineshelf {
namespace {

// ---- Text units: UTF-8 decoded, one unit per byte of an ill-formed sequence ----

// Code points above Unicode stand for bytes that are not UTF-8, so that they keep their
// identity (and their bytes) without ever matching a character.
constexpr char32_t kInvalidByteBase = 0x110000;

template <typename Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        char32_t point = static_cast<char32_t>(c);
        if (c < 0) {
            i = start + 1;
            point = kInvalidByteBase + bytes[start];
        }
        visit(point, static_cast<std::size_t>(start), static_cast<std::size_t>(i));
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    std::array<std::uint8_t, U8_MAX_LENGTH> buffer{};
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer.data(), length, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

// ---- Upper-casing of the current locale, per character ----

class LocaleUpper {
  public:
    LocaleUpper() : locale_(uloc_getDefault()) {
        for (char32_t c = 0; c < 128; ++c) {
            std::u32string upper;
            Slow(c, upper);
            asciiSingle_[c] = upper.size() == 1 ? upper[0] : 0;
        }
    }

    const std::string& Locale() const { return locale_; }

    // Appends the full upper-case form of `c` (one or more code points) to `out`.
    void Append(char32_t c, std::u32string& out) const {
        if (c < 128 && asciiSingle_[c] != 0) {
            out += asciiSingle_[c];
        } else if (c >= kInvalidByteBase) {
            out += c;
        } else {
            Slow(c, out);
        }
    }

  private:
    void Slow(char32_t c, std::u32string& out) const {
        std::array<UChar, 2> source{};
        std::int32_t sourceLength = 0;
        U16_APPEND_UNSAFE(source.data(), sourceLength, static_cast<UChar32>(c));
        std::array<UChar, 8> upper{};
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = u_strToUpper(upper.data(), upper.size(), source.data(),
                                                 sourceLength, locale_.c_str(), &status);
        if (U_FAILURE(status) || length <= 0 || length > static_cast<std::int32_t>(upper.size())) {
            out += c;
            return;
        }
        for (std::int32_t i = 0; i < length;) {
            UChar32 point = 0;
            U16_NEXT(upper.data(), i, length, point);
            out += static_cast<char32_t>(point);
        }
    }

    std::string locale_;
    std::array<char32_t, 128> asciiSingle_{};
};

// The upper-cased keywords of one keyword list, kept per thread for the next call with the
// same list: the list is the same for every title of a listing.
struct KeywordCache {
    std::unique_ptr<LocaleUpper> upper;
    std::string source;
    std::vector<std::u32string> keywords;
};

const KeywordCache& KeywordsFor(std::string_view list) {
    thread_local KeywordCache cache;
    const char* locale = uloc_getDefault();
    if (!cache.upper || cache.upper->Locale() != locale) {
        cache.upper = std::make_unique<LocaleUpper>();
        cache.keywords.clear();
        cache.source.assign("\x01");  // no list equals this: forces a rebuild below
    }
    if (cache.source != list) {
        cache.keywords.clear();
        for (const auto& keyword : SplitText(list, ";")) {
            std::u32string upper;
            ForEachCodePoint(keyword, [&](char32_t c, std::size_t, std::size_t) {
                cache.upper->Append(c, upper);
            });
            if (!upper.empty()) {
                cache.keywords.push_back(std::move(upper));
            }
        }
        cache.source.assign(list);
    }
    return cache;
}

// `text` upper-cased, with for every upper-case code point the byte offset in `text` of the
// character it came from, and whether it is the first one of that character.
struct UpperText {
    std::u32string upper;
    std::vector<std::size_t> byteOffset;
    std::vector<bool> startsCharacter;

    void Build(std::string_view text, const LocaleUpper& locale) {
        upper.clear();
        byteOffset.clear();
        startsCharacter.clear();
        ForEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t) {
            const std::size_t before = upper.size();
            locale.Append(c, upper);
            for (std::size_t k = before; k < upper.size(); ++k) {
                byteOffset.push_back(begin);
                startsCharacter.push_back(k == before);
            }
        });
        byteOffset.push_back(text.size());  // the end, so a match may end there
        startsCharacter.push_back(true);
    }
};

// ---- Names that differ only in letter case ----

// A name with each character replaced by its simple upper case, the way a case-insensitive
// file system compares names; bytes that are not UTF-8 stay as they are.
std::string FoldName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    ForEachCodePoint(name, [&](char32_t c, std::size_t begin, std::size_t end) {
        if (c < 128) {
            folded += static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
        } else if (c >= kInvalidByteBase) {
            folded.append(name.substr(begin, end - begin));
        } else {
            AppendUtf8(folded, static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))));
        }
    });
    return folded;
}

// The NFO and poster names of one folder, by folded name; the smallest real name in byte
// order stands for all names that fold alike, so the choice does not depend on listing order.
struct FolderNames {
    std::unordered_map<std::string, std::string> byFoldedName;
};

bool IsSidecarName(std::string_view folded) {
    return folded.ends_with(".NFO") || folded.ends_with(".JPG");
}

std::shared_ptr<const FolderNames> ListFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return nullptr;
    }
    auto names = std::make_shared<FolderNames>();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (entry->d_type == DT_DIR || name == "." || name == "..") {
            continue;
        }
        std::string folded = FoldName(name);
        if (!IsSidecarName(folded)) {
            continue;
        }
        if (entry->d_type != DT_REG) {  // a link or an unknown type: only files count
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
        }
        auto [slot, inserted] = names->byFoldedName.try_emplace(std::move(folded), name);
        if (!inserted && name < slot->second) {
            slot->second.assign(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Listings of recently seen folders, reused while the folder's modification time is
// unchanged. A folder changed within the last seconds is not kept: a change in the same
// clock tick as the listing would not move the time.
class FolderNamesCache {
  public:
    std::shared_ptr<const FolderNames> Get(const std::filesystem::path& folder) {
        struct stat info {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return nullptr;
        }
        const std::string& key = folder.native();
        {
            std::lock_guard lock(mutex_);
            const auto found = entries_.find(key);
            if (found != entries_.end() && found->second.device == info.st_dev &&
                found->second.inode == info.st_ino &&
                SameTime(found->second.modified, info.st_mtim)) {
                found->second.lastUse = ++useCounter_;
                return found->second.names;
            }
        }
        auto names = ListFolder(folder);
        std::lock_guard lock(mutex_);
        if (names == nullptr || !Settled(info.st_mtim)) {
            entries_.erase(key);
            return names;
        }
        if (entries_.size() >= kMaxFolders && !entries_.contains(key)) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            }
            entries_.erase(oldest);
        }
        entries_[key] = Entry{info.st_dev, info.st_ino, info.st_mtim, names, ++useCounter_};
        return names;
    }

  private:
    static constexpr std::size_t kMaxFolders = 64;
    static constexpr std::int64_t kSettleSeconds = 2;

    struct Entry {
        dev_t device;
        ino_t inode;
        timespec modified;
        std::shared_ptr<const FolderNames> names;
        std::uint64_t lastUse;
    };

    static bool SameTime(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    static bool Settled(const timespec& modified) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec - modified.tv_sec > kSettleSeconds;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t useCounter_ = 0;
};

FolderNamesCache& FolderCache() {
    static FolderNamesCache cache;
    return cache;
}

// Case variants of names in one folder; the folder is looked at only when first asked.
class CaseVariants {
  public:
    explicit CaseVariants(const std::filesystem::path& folder) : folder_(folder) {}

    // The name in the folder that equals `name` but for letter case, or empty.
    std::string Find(std::string_view name) {
        if (!listed_) {
            names_ = FolderCache().Get(folder_);
            listed_ = true;
        }
        if (names_ == nullptr) {
            return {};
        }
        const auto found = names_->byFoldedName.find(FoldName(name));
        return found == names_->byFoldedName.end() ? std::string() : found->second;
    }

  private:
    const std::filesystem::path& folder_;
    std::shared_ptr<const FolderNames> names_;
    bool listed_ = false;
};

bool Exists(const std::filesystem::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0;
}

// Modification times of the cached copies, read with stat(): a time of zero marks a copy the
// sidecar lookup made that the library has not taken its title, date and actors from yet.
constexpr timespec kNotTakenIn{0, 0};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::optional<timespec> ModifiedTime(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return info.st_mtim;
}

void SetModifiedTime(const std::filesystem::path& file, const timespec& time) {
    const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, time};
    ::utimensat(AT_FDCWD, file.c_str(), times.data(), 0);
}

// The sidecar NFO of a film, as media centres look for it: for a film in one file
// "<base>.Nfo"; for a part the first part's own NFO, else the film's "<base>.Nfo"; for a disc
// the folder's "movie.nfo", else "<folder name>.nfo", else (read only) the disc's own
// "BDMV/index.nfo" or "VIDEO_TS.nfo". Each name exactly first, then one that differs only in
// letter case. Without any, the name a save writes: "<base>.nfo" ("movie.nfo" for a disc),
// so that nothing is ever written inside a disc's folders.
std::filesystem::path SidecarNfo(const FilmLayout& layout, CaseVariants& variants, bool forSave) {
    struct Candidate {
        const std::filesystem::path* folder;
        std::string name;
    };
    std::vector<Candidate> candidates;
    std::string fallback;
    if (layout.disc != DiscKind::kNone) {
        candidates.push_back({&layout.folder, std::string(kFolderNfoName)});
        candidates.push_back({&layout.folder, layout.base + ".nfo"});
        if (!forSave) {
            candidates.push_back(
                {&layout.discFolder,
                 std::string(layout.disc == DiscKind::kBluRay ? kBluRayNfoName : kDvdNfoName)});
        }
        fallback = kFolderNfoName;
    } else {
        if (layout.part != 0) candidates.push_back({&layout.folder, layout.fileStem + ".Nfo"});
        candidates.push_back({&layout.folder, layout.base + ".Nfo"});
        fallback = layout.base + (forSave ? ".nfo" : ".Nfo");
    }
    for (const auto& candidate : candidates) {
        const std::filesystem::path exact = *candidate.folder / candidate.name;
        if (Exists(exact)) return exact;
        if (candidate.folder == &layout.folder) {
            if (auto variant = variants.Find(candidate.name); !variant.empty()) {
                return layout.folder / variant;
            }
        } else {
            CaseVariants inner(*candidate.folder);
            if (auto variant = inner.Find(candidate.name); !variant.empty()) {
                return *candidate.folder / variant;
            }
        }
    }
    return layout.folder / fallback;
}

// Finds the video's NFO and reads the newest document into `nfo`: the cached copy, unless the
// sidecar has changed since it was made; without a cached copy the sidecar is read and copied
// into the cache. The lookup never refreshes an existing copy itself: that is RefreshNfoCache's
// job, whose callers bring the library row along. `file.nfo` is the cached copy when there
// is one, else the sidecar. Returns whether a document was read.
bool FindNfo(Sidecars& file, const std::filesystem::path& cached, const FilmLayout& layout,
             CaseVariants& variants, NfoData& nfo) {
    const std::filesystem::path sidecar = SidecarNfo(layout, variants, false);
    const auto cacheTime = ModifiedTime(cached);
    const auto sidecarTime = ModifiedTime(sidecar);
    const bool sidecarNewer =
        cacheTime && sidecarTime &&
        (SameTime(*cacheTime, kNotTakenIn) || Later(*sidecarTime, *cacheTime));
    if (cacheTime && !sidecarNewer && ReadNfo(cached, nfo)) {
        file.nfo = cached.native();
        return true;
    }
    if (ReadNfo(sidecar, nfo)) {
        if (sidecarNewer) {
            file.nfo = cached.native();
        } else if (WriteNfo(nfo, cached, Durability::kCache)) {
            // A first copy (or one replacing an unreadable copy): the library takes it in at
            // its next import or listing of the video.
            SetModifiedTime(cached, kNotTakenIn);
            file.nfo = cached.native();
        } else {
            // A copy that cannot be written leaves the sidecar as the document to read and edit.
            file.nfo = sidecar.native();
        }
        return true;
    }
    // A newer sidecar that is no document (half written, links only) leaves the copy in use.
    if (sidecarNewer && ReadNfo(cached, nfo)) {
        file.nfo = cached.native();
        return true;
    }
    file.nfo = sidecar.native();
    return false;
}

// The poster beside the film: "<base>-poster.jpg", "<base>_poster.jpg", "<base> poster.jpg",
// "<base>.jpg", "poster.jpg" (and "folder.jpg" for a disc's folder; the first part's own names
// for a part), exactly first, then ignoring letter case.
std::string FindPoster(const FilmLayout& layout, CaseVariants& variants) {
    std::vector<std::string> names;
    const auto addNamesOf = [&names](const std::string& base) {
        for (const char* suffix : {"-poster.jpg", "_poster.jpg", " poster.jpg", ".jpg"}) {
            names.push_back(base + suffix);
        }
    };
    addNamesOf(layout.base);
    if (layout.part != 0) addNamesOf(layout.fileStem);
    names.emplace_back("poster.jpg");
    if (layout.disc != DiscKind::kNone) names.emplace_back("folder.jpg");
    for (const auto& name : names) {
        auto candidate = layout.folder / name;
        if (IsRegularFile(candidate)) {
            return candidate.native();
        }
    }
    for (const auto& name : names) {
        if (auto variant = variants.Find(name); !variant.empty()) {
            return (layout.folder / variant).native();
        }
    }
    return {};
}

}  // namespace

namespace {

// NameFromFile with the film's layout already known (the sidecar look-up has it).
ReleaseName NameFromLayout(const std::filesystem::path& path, const FilmLayout& layout) {
    // A disc is named by the folder holding it, a film in parts by the name without its marker.
    // (A disc's entry file has an extension of its own, ".bdmv" or ".IFO", that no release
    // name carries.)
    std::filesystem::path named = path;
    if (layout.disc != DiscKind::kNone) {
        named = layout.folder / (layout.base + ".mkv");
    } else if (layout.part > 0) {
        named = layout.folder / (layout.base + path.extension().native());
    }
    return ReadReleaseName(named, GetSettings().ignoredWords);
}

}  // namespace

ReleaseName NameFromFile(const std::filesystem::path& path) {
    return NameFromLayout(path, FilmLayoutOf(path));
}

Sidecars LookupSidecars(const std::filesystem::path& path) {
    Sidecars file;
    file.video = path.native();
    const std::string digest = PathDigest(path);
    const std::filesystem::path data = DataFolder();
    file.thumbnail = (data / kPosterCacheFolderName / (digest + ".jpg")).native();
    const std::filesystem::path cached = data / kNfoCacheFolderName / (digest + ".NFO");

    const FilmLayout layout = FilmLayoutOf(path);
    CaseVariants variants(layout.folder);

    NfoData nfo;
    FindNfo(file, cached, layout, variants, nfo);
    // A film the NFO does not name (or date) is shown as its names say: a release name's
    // title without its tags, and its year.
    if (nfo.title.empty() || nfo.premiered.empty()) {
        ReleaseName name = NameFromLayout(path, layout);
        if (nfo.title.empty()) nfo.title = std::move(name.title);
        if (nfo.premiered.empty()) nfo.premiered = std::move(name.year);
    }
    file.title = std::move(nfo.title);
    file.date = std::move(nfo.premiered);
    for (const auto& actor : nfo.actors) {
        if (!file.actors.empty()) {
            file.actors += '|';
        }
        file.actors += actor;
    }
    file.poster = FindPoster(layout, variants);
    return file;
}

NfoRefresh RefreshNfoCache(const std::filesystem::path& video,
                           const std::function<void(const NfoRefresh&)>& takeIn) {
    const std::filesystem::path cached = NfoCachePath(video);
    const FilmLayout layout = FilmLayoutOf(video);
    CaseVariants variants(layout.folder);
    const std::filesystem::path sidecar = SidecarNfo(layout, variants, false);
    const auto sidecarTime = ModifiedTime(sidecar);
    if (!sidecarTime) {
        return {};  // no sidecar, or it was deleted: the cached copy stays as it is
    }
    const auto cacheTime = ModifiedTime(cached);
    const bool takenIn = cacheTime && !SameTime(*cacheTime, kNotTakenIn);
    if (takenIn && !Later(*sidecarTime, *cacheTime)) {
        return {};
    }
    NfoRefresh refresh;
    if (!ReadNfo(sidecar, refresh.after)) {
        return {};  // not a document (yet): the copy stays until the sidecar reads again
    }
    if (takenIn && ReadNfo(cached, refresh.before) && refresh.before == refresh.after) {
        // Saved again unchanged (or touched): the copy takes the sidecar's time, so the sidecar
        // is not read again until it changes.
        SetModifiedTime(cached, *sidecarTime);
        return {};
    }
    if (!takenIn) {
        refresh.before = {};  // the library has not seen any document of this video
    }
    refresh.changed = true;
    if (takeIn) {
        takeIn(refresh);
    }
    if (!WriteNfo(refresh.after, cached, Durability::kCache)) {
        return {};  // offered again next time; taking it in twice changes nothing more
    }
    // A sidecar dated in the future would look newer than every copy made now.
    if (const auto written = ModifiedTime(cached); written && Later(*sidecarTime, *written)) {
        SetModifiedTime(cached, *sidecarTime);
    }
    return refresh;
}

std::filesystem::path SidecarNfoPath(const std::filesystem::path& path) {
    const FilmLayout layout = FilmLayoutOf(path);
    CaseVariants variants(layout.folder);
    return SidecarNfo(layout, variants, true);
}

std::filesystem::path ReadSidecarNfoPath(const std::filesystem::path& path) {
    const FilmLayout layout = FilmLayoutOf(path);
    CaseVariants variants(layout.folder);
    return SidecarNfo(layout, variants, false);
}

bool HasTitledNfo(const std::filesystem::path& path) {
    NfoData nfo;
    return ReadNfo(ReadSidecarNfoPath(path), nfo) && !nfo.title.empty();
}

std::string StripIgnoredKeywords(std::string_view title) {
    return StripIgnoredKeywords(title, GetSettings().ignoredWords);
}

std::string StripIgnoredKeywords(std::string_view title, std::string_view keywords) {
    const KeywordCache& cache = KeywordsFor(keywords);
    std::string text(title);
    thread_local UpperText upper;
    bool stale = true;
    std::vector<std::pair<std::size_t, std::size_t>> removed;  // byte ranges
    for (const auto& keyword : cache.keywords) {
        if (stale) {
            upper.Build(text, *cache.upper);
            stale = false;
        }
        const std::size_t length = keyword.size();
        removed.clear();
        for (std::size_t i = 0; i + length <= upper.upper.size();) {
            if (upper.startsCharacter[i] && upper.startsCharacter[i + length] &&
                upper.upper.compare(i, length, keyword) == 0) {
                removed.emplace_back(upper.byteOffset[i], upper.byteOffset[i + length]);
                i += length;
            } else {
                ++i;
            }
        }
        if (removed.empty()) {
            continue;
        }
        std::string kept;
        kept.reserve(text.size());
        std::size_t from = 0;
        for (const auto& [begin, end] : removed) {
            kept.append(text, from, begin - from);
            from = end;
        }
        kept.append(text, from);
        text = std::move(kept);
        stale = true;
    }
    return text;
}

}  // namespace cineshelf
