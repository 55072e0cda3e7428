#pragma once

#include <string>
#include <string_view>

namespace cineshelf {

// `text` in the other Chinese script: Simplified where it has Traditional characters,
// Traditional where it is all Simplified ("無間道" → "无间道", "让子弹飞" → "讓子彈飛").
// Empty when that changes nothing (no Chinese, or characters both scripts share). For
// searching a service that knows a film by one script's title; safe on any thread.
std::string OtherChineseScript(std::string_view text);

}  // namespace cineshelf
