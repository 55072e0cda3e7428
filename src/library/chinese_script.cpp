/*
 * Converts text between Traditional and Simplified Chinese with ICU transliterators. Each thread
 * makes its own pair on first use, and a failure to create either one makes every call on that
 * thread return empty.
 */
#include "library/chinese_script.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace cineshelf {
namespace {

// ICU's transliterators may not be shared between threads: each thread makes its own.
icu::Transliterator* Transliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    // The unique_ptr deletes whatever createInstance returned when the status reports failure.
    return U_SUCCESS(status) ? made.release() : nullptr;
}

}  // namespace

std::string OtherChineseScript(std::string_view text) {
    // thread_local: created once per thread on its first call, destroyed when that thread ends.
    thread_local const std::unique_ptr<icu::Transliterator> toSimplified(
        Transliterator("Hant-Hans"));
    thread_local const std::unique_ptr<icu::Transliterator> toTraditional(
        Transliterator("Hans-Hant"));
    if (!toSimplified || !toTraditional) return {};
    const auto original = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString other = original;
    toSimplified->transliterate(other);
    // Simplified is tried first; only text that conversion leaves unchanged is treated as all
    // Simplified and turned into Traditional.
    if (other == original) toTraditional->transliterate(other);
    if (other == original) return {};
    std::string out;
    other.toUTF8String(out);
    return out;
}

}  // namespace cineshelf
