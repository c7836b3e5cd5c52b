// The line list's contract over every implementation this build has: the
// plain list and the lines of the Qt memo. The Windows memo's lines run the
// same cases under Wine (tests/windows-window/line_list_check.cpp).
#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "platform/qt/memo_lines.h"
#include "platform/tests/line_list_contract.h"

namespace {

struct PlainList {
    TStrings& Lines() { return lines; }
    TStringList lines;
};

struct QtMemoList {
    TStrings& Lines() { return lines; }
    QPlainTextEdit memo;
    backend::qt::MemoLines lines{memo};
};

template <class List>
class LineList : public testing::Test {
};

using Lists = testing::Types<PlainList, QtMemoList>;
TYPED_TEST_SUITE(LineList, Lists);

TYPED_TEST(LineList, KeepsTheContract)
{
    TypeParam list;
    for (const line_list_contract::Case& c : line_list_contract::Cases())
        EXPECT_EQ(line_list_contract::Check(list.Lines(), c), "") << c.name;
}

}  // namespace

int main(int argc, char** argv)
{
    // The memo is never shown: no display is needed, also when ctest lists the tests.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
