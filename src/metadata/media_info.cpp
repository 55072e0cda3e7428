#include "metadata/media_info.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace cineshelf {
namespace {

template <typename Function>
void LookUp(void* module, const char* symbol, Function& function) {
    void* address = ::dlsym(module, symbol);
    static_assert(sizeof(address) == sizeof(function));
    std::memcpy(&function, &address, sizeof(function));
}

// UTF-8 to UTF-32; false when `text` is not valid UTF-8.
bool WidenUtf8(std::string_view text, std::wstring& wide) {
    wide.clear();
    wide.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c <= 0) {  // invalid sequence, or a NUL that no path can hold
            return false;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    return true;
}

// UTF-32 to UTF-8; anything that is not a Unicode scalar value becomes U+FFFD.
std::string NarrowToUtf8(const wchar_t* wide) {
    std::string text;
    for (; *wide != L'\0'; ++wide) {
        auto c = static_cast<UChar32>(*wide);
        if (c < 0 || c > 0x10FFFF || U_IS_SURROGATE(c)) {
            c = 0xFFFD;
        }
        char buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, c);
        text.append(buffer, static_cast<std::size_t>(length));
    }
    return text;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A UTF-8 character-type locale, or null when the system has none.
locale_t Utf8Ctype() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t made = ::newlocale(LC_CTYPE_MASK, name, locale_t{})) {
                return made;
            }
        }
        return locale_t{};
    }();
    return locale;
}

// The library turns a wide path into bytes through LC_CTYPE, so it can only open a non-ASCII
// name under a UTF-8 locale. This switches the calling thread alone to one for a while, which
// leaves the process's locale (and every other thread) untouched.
class ThreadUtf8Ctype {
  public:
    ThreadUtf8Ctype() {
        if (const locale_t utf8 = Utf8Ctype()) {
            previous_ = ::uselocale(utf8);
        }
    }
    ~ThreadUtf8Ctype() {
        if (previous_ != locale_t{}) {
            ::uselocale(previous_);
        }
    }
    ThreadUtf8Ctype(const ThreadUtf8Ctype&) = delete;
    ThreadUtf8Ctype& operator=(const ThreadUtf8Ctype&) = delete;

  private:
    locale_t previous_{};
};

std::atomic<const MediaInfoLibrary*> loadedLibrary{nullptr};

}  // namespace

MediaInfoLibrary::MediaInfoLibrary(std::string_view name) {
    const std::string file(name);
    module_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : "cannot load " + file;
        return;
    }
    LookUp(module_, "MediaInfo_New", api_.New);
    LookUp(module_, "MediaInfo_Open", api_.Open);
    LookUp(module_, "MediaInfo_Get", api_.Get);
    LookUp(module_, "MediaInfo_Close", api_.Close);
    LookUp(module_, "MediaInfo_Delete", api_.Delete);
}

MediaInfoLibrary::~MediaInfoLibrary() {
    if (module_ != nullptr) {
        ::dlclose(module_);
    }
}

bool LoadMediaInfo(std::string_view name) {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [&] {
        // Never freed: a probe worker may still be using it while the process exits.
        const auto* library = new MediaInfoLibrary(name);
        loaded = library->Loaded();
        if (library->Usable()) {
            loadedLibrary.store(library);
        }
    });
    return loaded;
}

const MediaInfoLibrary* LoadedMediaInfo() { return loadedLibrary.load(); }

MediaFile::MediaFile(const MediaInfoLibrary& library, const std::filesystem::path& path)
    : api_(library.Api()) {
    if (!library.Usable()) {
        return;  // never call into a library that is missing or incomplete
    }
    handle_ = api_.New();
    if (handle_ == nullptr) {
        return;
    }
    const std::string& bytes = path.native();
    std::wstring wide;
    const bool direct = (IsAscii(bytes) || Utf8Ctype() != locale_t{}) && WidenUtf8(bytes, wide);
    ThreadUtf8Ctype utf8;
    if (direct) {
        opened_ = api_.Open(handle_, wide.c_str()) != 0;
        return;
    }
    // A name that is not UTF-8 (or no UTF-8 locale to pass it through): hand the library
    // an ASCII name of the same file.
    const int descriptor = ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    const std::string alias = "/proc/self/fd/" + std::to_string(descriptor);
    WidenUtf8(alias, wide);
    opened_ = api_.Open(handle_, wide.c_str()) != 0;
    ::close(descriptor);
}

MediaFile::~MediaFile() {
    if (handle_ != nullptr) {
        api_.Close(handle_);
        api_.Delete(handle_);
    }
}

std::string MediaFile::Get(MediaStreamKind kind, std::size_t number,
                           std::string_view parameter) const {
    if (!opened_) {
        return {};
    }
    std::wstring wide;
    if (!WidenUtf8(parameter, wide)) {
        return {};
    }
    // The returned text lives in the handle until its next call: copy it at once.
    const wchar_t* value = api_.Get(handle_, kind, number, wide.c_str(), kInfoText, kInfoName);
    return value != nullptr ? NarrowToUtf8(value) : std::string();
}

}  // namespace cineshelf
