/*
 * Edits and reads a memo's document as a list of lines that each end in a line break.
 */
#include "memo_lines.h"

#include <QTextBlock>

#include "utf8.h"

namespace backend::qt {

void MemoLines::Clear() { memo_.clear(); }

void MemoLines::Add(std::string_view line)
{
    QTextCursor end(memo_.document());
    end.movePosition(QTextCursor::End);
    const QString text = FromUtf8(line) + '\n';
    // An open last line is ended first: "a" plus "b" gives "a\nb\n".
    end.insertText(LastLineOpen() ? '\n' + text : text);
}

int MemoLines::Count() const
{
    const int blocks = memo_.document()->blockCount();
    // The empty block after a final break is no line: "a\n" has two blocks.
    return LastLineOpen() ? blocks : blocks - 1;
}

std::string MemoLines::Get(int index) const { return ToUtf8(memo_.document()->findBlockByNumber(index).text()); }

bool MemoLines::LastLineOpen() const { return !memo_.document()->lastBlock().text().isEmpty(); }

}  // namespace backend::qt
