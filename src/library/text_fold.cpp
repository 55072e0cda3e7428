#include "library/text_fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <unordered_map>

#include "library/ascii_case.h"

namespace cineshelf {
namespace {

// The fold is the transliteration "NFKD; [:Nonspacing Mark:] Remove; NFKC; Any-Lower;
// Hant-Hans", done step by step because the one transliterator takes about half a
// microsecond for every character, Latin ones too, and a search folds every title, path and
// actor of the library. The normalisers and the lower case are quick; only runs of Han
// characters go through ICU's Hant-Hans, whose rules all read Han characters, and the runs
// (folder names, actors, titles met in paths again) are remembered.
class Folder {
  public:
    Folder() {
        UErrorCode status = U_ZERO_ERROR;
        decompose_ = icu::Normalizer2::getNFKDInstance(status);
        compose_ = icu::Normalizer2::getNFKCInstance(status);
        if (U_FAILURE(status)) decompose_ = compose_ = nullptr;
        status = U_ZERO_ERROR;
        marks_ = std::make_unique<icu::UnicodeSet>(u"[:Nonspacing Mark:]", status);
        if (U_FAILURE(status)) marks_.reset();
        status = U_ZERO_ERROR;
        // ICU's transliterators may not be shared between threads: one per thread.
        hantHans_.reset(icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) hantHans_.reset();
    }

    icu::UnicodeString Fold(const icu::UnicodeString& text) {
        if (!decompose_ || !compose_ || !marks_) return icu::UnicodeString(text).foldCase();
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString folded = decompose_->normalize(text, status);
        if (marks_->span(folded, 0, USET_SPAN_NOT_CONTAINED) < folded.length()) {
            folded = WithoutMarks(folded);
        }
        folded = compose_->normalize(folded, status);
        if (U_FAILURE(status)) return icu::UnicodeString(text).foldCase();
        folded.toLower(icu::Locale::getRoot());
        return hantHans_ ? Simplified(folded) : folded;
    }

  private:
    icu::UnicodeString WithoutMarks(const icu::UnicodeString& text) const {
        icu::UnicodeString kept;
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            const UChar32 c = text.char32At(i);
            if (!marks_->contains(c)) kept.append(c);
        }
        return kept;
    }

    static bool IsHan(UChar32 c) {
        UErrorCode status = U_ZERO_ERROR;
        return uscript_getScript(c, &status) == USCRIPT_HAN;
    }

    icu::UnicodeString Simplified(const icu::UnicodeString& text) {
        icu::UnicodeString result;
        for (int32_t i = 0; i < text.length();) {
            if (!IsHan(text.char32At(i))) {
                const int32_t next = text.moveIndex32(i, 1);
                result.append(text, i, next - i);
                i = next;
                continue;
            }
            int32_t end = i;
            while (end < text.length() && IsHan(text.char32At(end))) end = text.moveIndex32(end, 1);
            result.append(SimplifiedRun(std::u16string(text.getBuffer() + i, end - i)));
            i = end;
        }
        return result;
    }

    const icu::UnicodeString& SimplifiedRun(const std::u16string& run) {
        const auto known = runs_.find(run);
        if (known != runs_.end()) return known->second;
        // A bound on what is remembered: a library's names, not every text ever folded.
        if (runs_.size() >= kMostRuns) runs_.clear();
        icu::UnicodeString simplified(run.data(), static_cast<int32_t>(run.size()));
        hantHans_->transliterate(simplified);
        return runs_.emplace(run, std::move(simplified)).first->second;
    }

    static constexpr std::size_t kMostRuns = 200'000;
    const icu::Normalizer2* decompose_ = nullptr;
    const icu::Normalizer2* compose_ = nullptr;
    std::unique_ptr<icu::UnicodeSet> marks_;
    std::unique_ptr<icu::Transliterator> hantHans_;
    std::unordered_map<std::u16string, icu::UnicodeString> runs_;
};

constexpr std::size_t kMostKnownTexts = 100'000;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string FoldText(std::string_view text) {
    // ASCII comes out of the rules lower-cased and otherwise as it was.
    if (IsAscii(text)) return AsciiLower(text);
    // A search folds the same titles, paths and actors again each time: the folds of the
    // last ones are remembered, up to a bound.
    thread_local std::unordered_map<std::string, std::string> known;
    const std::string key(text);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    thread_local Folder folder;
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::string folded;
    folder.Fold(icu::UnicodeString::fromUTF8({text.data(), length})).toUTF8String(folded);
    if (known.size() >= kMostKnownTexts) known.clear();
    known.emplace(key, folded);
    return folded;
}

}  // namespace cineshelf
