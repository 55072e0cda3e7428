/*
 * Reads the "translations" and "alternative_titles" parts of a detail reply parsed with
 * nlohmann::json. ReadTranslations turns each translation entry into a Translation with a
 * normalized Locale. Fallback then tries its acceptance tests in a fixed order to fill a blank
 * plot or title, converting Chinese between scripts through a shared ICU transliterator.
 * TranslatedTitles gathers every distinct non-blank title in this order: title, original title,
 * translations, alternative titles.
 */
#include "online/tmdb_translations.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "online/tmdb.h"

namespace cineshelf {
namespace {

using nlohmann::json;

// "zh-CN" as language "zh" and region "CN"; a bare "de" has no region.
struct Locale {
    std::string language;
    std::string region;
};

// Splits at the first '-' or '_' and normalizes case, so "zh_tw" and "ZH-TW" both give language
// "zh" and region "TW". With no separator, substr(0, npos) keeps the whole tag as the language,
// and "zh-" gives an empty region.
Locale SplitLocale(std::string_view tag) {
    const auto dash = tag.find_first_of("-_");
    Locale locale{std::string(tag.substr(0, dash)), {}};
    if (dash != std::string_view::npos) locale.region = std::string(tag.substr(dash + 1));
    for (char& c : locale.language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : locale.region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return locale;
}

bool IsTraditionalRegion(std::string_view region) {
    return region == "TW" || region == "HK" || region == "MO";
}

// One translation of the reply: its locale and its texts.
struct Translation {
    Locale locale;
    std::string overview;
    std::string title;
};

// Gives empty text when `object` is not an object, lacks `name`, or holds a non-string there, so a
// null or numeric field reads as no text.
std::string StringOf(const json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Missing or wrongly typed levels give an empty list. An entry without "data" is still kept with
// empty texts, and Fallback passes over it because blank text never wins.
std::vector<Translation> ReadTranslations(const json& document) {
    std::vector<Translation> translations;
    const auto outer = document.find("translations");
    if (outer == document.end() || !outer->is_object()) return translations;
    const auto list = outer->find("translations");
    if (list == outer->end() || !list->is_array()) return translations;
    for (const json& entry : *list) {
        if (!entry.is_object()) continue;
        Translation translation;
        translation.locale =
            SplitLocale(StringOf(entry, "iso_639_1") + "-" + StringOf(entry, "iso_3166_1"));
        const auto data = entry.find("data");
        if (data != entry.end()) {
            translation.overview = StringOf(*data, "overview");
            // Films have a title, series a name.
            translation.title = StringOf(*data, "title");
            if (translation.title.empty()) translation.title = StringOf(*data, "name");
        }
        translations.push_back(std::move(translation));
    }
    return translations;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The text of the first translation in the fallback order that has one.
std::string Fallback(const std::vector<Translation>& translations, const Locale& wanted,
                     std::string_view originalLanguage, std::string Translation::*field) {
    // Scans the translations in reply order and returns the first accepted one whose chosen field
    // (overview or title, through the member pointer) is not blank. A later test in the order runs
    // only when an earlier one finds nothing.
    const auto first = [&](auto&& accepts) -> std::optional<const Translation*> {
        for (const Translation& translation : translations) {
            if (accepts(translation) && !IsBlank(translation.*field)) return &translation;
        }
        return std::nullopt;
    };
    // Only Chinese cares about script. For any other language sameScript accepts every
    // translation, so the first pass takes any region of the language and the second pass can add
    // nothing.
    const bool chinese = wanted.language == "zh";
    const auto sameScript = [&](const Translation& t) {
        return !chinese ||
               IsTraditionalRegion(t.locale.region) == IsTraditionalRegion(wanted.region);
    };
    // The same language in another region: in the same script first, then (Chinese) the
    // other one.
    if (auto found = first([&](const Translation& t) {
            return t.locale.language == wanted.language && sameScript(t);
        })) {
        return (*found)->*field;
    }
    // For Chinese this is reached only when no text exists in the same script. Example: wanted
    // "zh-TW" and only "zh-CN" has an overview. The first pass rejects CN (simplified against
    // traditional), this pass accepts it, and the text is converted to traditional.
    if (auto found = first([&](const Translation& t) {
            return t.locale.language == wanted.language && t.locale.region != wanted.region;
        })) {
        return chinese ? ToChineseScriptOf(wanted.region, (*found)->*field) : (*found)->*field;
    }
    if (auto found = first([](const Translation& t) { return t.locale.language == "en"; })) {
        return (*found)->*field;
    }
    // When no original language is known this step is skipped, rather than matching translations
    // whose language is empty.
    if (!originalLanguage.empty()) {
        if (auto found = first(
                [&](const Translation& t) { return t.locale.language == originalLanguage; })) {
            return (*found)->*field;
        }
    }
    return {};
}

}  // namespace

// Example: region "HK" picks "Hans-Hant" (simplified to traditional), while "CN" or an empty
// region picks "Hant-Hans". The static mutex covers both creation and use, so callers convert one
// at a time. A failed createInstance leaves the pointer null, so creation is tried again on the
// next call and the text comes back unchanged meanwhile.
std::string ToChineseScriptOf(std::string_view region, std::string_view text) {
    const char* id = IsTraditionalRegion(region) ? "Hans-Hant" : "Hant-Hans";
    // Made once per direction; a transliterator is not safe to share between threads.
    static std::mutex mutex;
    static std::unique_ptr<icu::Transliterator> toSimplified, toTraditional;
    std::lock_guard lock(mutex);
    auto& transliterator = IsTraditionalRegion(region) ? toTraditional : toSimplified;
    if (!transliterator) {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id),
                                                                 UTRANS_FORWARD, status));
        if (U_FAILURE(status)) transliterator.reset();
        if (!transliterator) return std::string(text);
    }
    icu::UnicodeString converted = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    transliterator->transliterate(converted);
    std::string out;
    converted.toUTF8String(out);
    return out;
}

// Parsing with exceptions off yields a discarded value for text that is not JSON. That value fails
// is_object, so the result is an empty list.
std::vector<std::string> TranslatedTitles(std::string_view detailReply) {
    return TranslatedTitles(json::parse(detailReply, nullptr, false));
}

std::vector<std::string> TranslatedTitles(const json& document) {
    std::vector<std::string> titles;
    if (!document.is_object()) return titles;
    // Skips blank titles and exact repeats and keeps first-seen order. The comparison is
    // byte-wise, so titles that differ only in case or spacing are both kept.
    const auto add = [&titles](const std::string& title) {
        if (!IsBlank(title) && std::find(titles.begin(), titles.end(), title) == titles.end()) {
            titles.push_back(title);
        }
    };
    add(StringOf(document, "title"));
    add(StringOf(document, "original_title"));
    for (const Translation& translation : ReadTranslations(document)) add(translation.title);
    const auto alternatives = document.find("alternative_titles");
    if (alternatives != document.end() && alternatives->is_object()) {
        const auto list = alternatives->find("titles");
        if (list != alternatives->end() && list->is_array()) {
            for (const json& entry : *list) {
                if (entry.is_object()) add(StringOf(entry, "title"));
            }
        }
    }
    return titles;
}

// Returns at once when both texts are present, without reading the translations. The title falls
// back to originalTitle only after every translation step has found nothing; the plot has no such
// last resort and may stay empty.
void FillFromTranslations(const json& document, std::string_view language, FilmDetails& page) {
    if (!IsBlank(page.plot) && !IsBlank(page.title)) return;
    const std::vector<Translation> translations = ReadTranslations(document);
    const Locale wanted = SplitLocale(language);
    if (IsBlank(page.plot)) {
        page.plot = Fallback(translations, wanted, page.originalLanguage, &Translation::overview);
    }
    if (IsBlank(page.title)) {
        page.title = Fallback(translations, wanted, page.originalLanguage, &Translation::title);
        if (IsBlank(page.title)) page.title = page.originalTitle;
    }
}

}  // namespace cineshelf
