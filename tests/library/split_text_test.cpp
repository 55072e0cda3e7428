#include "library/split_text.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace cineshelf {
namespace {

struct SplitCase {
    std::string text;
    std::string delimiters;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << test::Quoted(c.text) << " at " << test::Quoted(c.delimiters);
}

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, GivesNPlusOnePiecesKeepingEmptyOnes) {
    EXPECT_EQ(SplitText(GetParam().text, GetParam().delimiters), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    testing::Values(SplitCase{"", "|", {}}, SplitCase{"abc", "|", {"abc"}},
                    SplitCase{"a|b", "|", {"a", "b"}}, SplitCase{"a|", "|", {"a", ""}},
                    SplitCase{"|", "|", {"", ""}}, SplitCase{"a||b", "|", {"a", "", "b"}},
                    SplitCase{"|a|", "|", {"", "a", ""}},
                    SplitCase{"*.mkv;*.mp4;", ";", {"*.mkv", "*.mp4", ""}},
                    SplitCase{"1920,1080,,mkv", ",", {"1920", "1080", "", "mkv"}},
                    SplitCase{"2019-05-01", "-", {"2019", "05", "01"}},
                    SplitCase{"张三|李四", "|", {"张三", "李四"}}));

}  // namespace
}  // namespace cineshelf
