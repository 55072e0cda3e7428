#include "metadata/nfo_date.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace cineshelf {
namespace {

struct DateCase {
    const char* name;
    const char* written;
    const char* kept;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class NormalisedDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(NormalisedDateTest, KeepsTheDateAsIso) {
    EXPECT_EQ(NormalisedDate(GetParam().written), GetParam().kept) << GetParam().written;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, NormalisedDateTest,
    testing::Values(DateCase{"Iso", "2009-08-19", "2009-08-19"},
                    DateCase{"IsoWithBlanks", " 2009-08-19\n", "2009-08-19"},
                    DateCase{"YearAlone", "1987", "1987"},
                    DateCase{"DayFirstDashes", "19-08-2009", "2009-08-19"},
                    DateCase{"DayFirstDots", "19.08.2009", "2009-08-19"},
                    DateCase{"DayFirstSlashes", "19/08/2009", "2009-08-19"},
                    DateCase{"DayFirstShort", "1-8-2009", "2009-08-01"},
                    DateCase{"AmbiguousIsDayFirst", "05/04/2001", "2001-04-05"},
                    DateCase{"MiddleAbove12IsMonthFirst", "08/19/2009", "2009-08-19"},
                    DateCase{"YearFirstSlashes", "2009/08/19", "2009-08-19"},
                    DateCase{"NoSuchMonth", "19/13/2009", "19/13/2009"},
                    DateCase{"NoSuchDay", "32-01-2009", "32-01-2009"},
                    DateCase{"MixedSeparators", "19-08/2009", "19-08/2009"},
                    DateCase{"TwoDigitYear", "19-08-09", "19-08-09"},
                    DateCase{"DateAndTime", "2009-08-19 20:00", "2009-08-19 20:00"},
                    DateCase{"Words", "August 2009", "August 2009"}, DateCase{"Empty", "", ""}),
    test::CaseName());

TEST(PremiereDateTest, TakesTheFirstElementThatHasADate) {
    EXPECT_EQ(PremiereDate("2010-06-16", "2010-07-01", "", "2010"), "2010-06-16");
    EXPECT_EQ(PremiereDate(" ", "19.08.2009", "", "2009"), "2009-08-19");
    EXPECT_EQ(PremiereDate("", "", "2005-01-01", "2004"), "2005-01-01");
    EXPECT_EQ(PremiereDate("", "", "", "2005"), "2005");
    EXPECT_EQ(PremiereDate("", "", "", " 2005 "), "2005");
    EXPECT_EQ(PremiereDate("", "", "", "05"), "") << "a year is four digits";
    EXPECT_EQ(PremiereDate("", "", "", ""), "");
}

}  // namespace
}  // namespace cineshelf
