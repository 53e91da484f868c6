/*
 * Translates a classic edit mask into a QLineEdit input mask and keeps, beside it, a list with one
 * slot per visible character. SetEditMask stores both results of the same string, so slot i
 * describes character i of displayText(). Text() and SetText() walk that list to read and write
 * the entry, because QLineEdit's own text() and setText() do not keep blanks in place. Set the
 * mask before the text: without positions both methods act as on a plain QLineEdit.
 */
#include "platform/MaskEdit.h"

#include <QSignalBlocker>

namespace {

// Characters with a meaning in a Qt input mask; as literals they need a '\'.
bool IsQtMaskMeta(QChar c)
{
    static const QString meta = QStringLiteral("AaNnXx90DdHhBb#><!\\[]{};");
    return meta.contains(c);
}

// Splits the classic mask into its fields at unescaped ';'.
QStringList SplitFields(const QString& classicMask)
{
    // At most two separators are honoured, so a third ';' stays in the blank field. The list has
    // at least one entry, even for an empty mask, which lets the caller take fields.at(0)
    // unchecked.
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < classicMask.size(); ++i) {
        const QChar c = classicMask.at(i);
        // The backslash is kept with its character for ParseClassicMask to resolve. "\;0" is thus
        // one field, which later becomes a literal ';' and a required digit.
        if (c == QLatin1Char('\\') && i + 1 < classicMask.size()) {
            current += c;
            current += classicMask.at(++i);
        } else if (c == QLatin1Char(';') && fields.size() < 2) {
            fields.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    fields.append(current);
    return fields;
}

// Checks single characters for SetText; typed input is checked by QLineEdit through its mask.
// Digits are ASCII only, while letters may be of any script.
bool Accepts(const TMaskEdit::Slot& slot, QChar c)
{
    switch (slot.kind) {
    case TMaskEdit::SlotKind::Digit:
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case TMaskEdit::SlotKind::DigitOrSign:
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-');
    case TMaskEdit::SlotKind::Letter:
        return c.isLetter();
    case TMaskEdit::SlotKind::LetterOrDigit:
        return c.isLetterOrNumber();
    case TMaskEdit::SlotKind::Any:
        return c.isPrint();
    case TMaskEdit::SlotKind::Literal:
        break;
    }
    return false;
}

} // namespace

TMaskEdit::ParsedMask TMaskEdit::ParseClassicMask(const QString& classicMask)
{
    ParsedMask parsed;
    const QStringList fields = SplitFields(classicMask);
    const QString& mask = fields.at(0);
    // Only "0", with or without surrounding spaces, drops the literals; an empty or other save
    // field keeps them.
    if (fields.size() > 1 && fields.at(1).trimmed() == QLatin1String("0")) {
        parsed.keepLiterals = false;
    }
    if (fields.size() > 2 && !fields.at(2).isEmpty()) {
        parsed.blank = fields.at(2).at(0);
    }

    // An escaped literal takes two characters in qtMask but one in positions, since the backslash
    // is not displayed.
    auto addLiteral = [&parsed](QChar c) {
        parsed.positions.append(Slot{SlotKind::Literal, false, c});
        if (IsQtMaskMeta(c)) {
            parsed.qtMask += QLatin1Char('\\');
        }
        parsed.qtMask += c;
    };
    auto addInput = [&parsed](SlotKind kind, bool required, QChar qtChar) {
        parsed.positions.append(Slot{kind, required, QChar()});
        parsed.qtMask += qtChar;
    };

    // Case markers and '!' add no position, as they take no room in the display. "!90/90/0000"
    // gives the Qt mask "09.09.9999" and ten positions.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '!':
            parsed.leadingBlanks = true;
            break;
        case '>':
            parsed.qtMask += QLatin1Char('>');
            break;
        case '<':
            // The pair must be taken whole; otherwise its '>' would be read next as a switch to
            // upper case. Qt writes "no case change" as '!'.
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                parsed.qtMask += QLatin1Char('!');
                ++i;
            } else {
                parsed.qtMask += QLatin1Char('<');
            }
            break;
        case '\\':
            if (i + 1 < mask.size()) {
                addLiteral(mask.at(++i));
            }
            break;
        // The digits swap meaning: in Qt '9' is the required digit and '0' the optional one.
        case '0': addInput(SlotKind::Digit, true, QLatin1Char('9')); break;
        case '9': addInput(SlotKind::Digit, false, QLatin1Char('0')); break;
        case '#': addInput(SlotKind::DigitOrSign, false, QLatin1Char('#')); break;
        case 'L': addInput(SlotKind::Letter, true, QLatin1Char('A')); break;
        case 'l': addInput(SlotKind::Letter, false, QLatin1Char('a')); break;
        case 'A': addInput(SlotKind::LetterOrDigit, true, QLatin1Char('N')); break;
        case 'a': addInput(SlotKind::LetterOrDigit, false, QLatin1Char('n')); break;
        case 'C': addInput(SlotKind::Any, true, QLatin1Char('X')); break;
        case 'c': addInput(SlotKind::Any, false, QLatin1Char('x')); break;
        case '/': addLiteral(QLatin1Char('.')); break;
        case '_': addLiteral(QLatin1Char(' ')); break;
        default: addLiteral(c); break;
        }
    }
    // A mask of case markers alone, such as ">", has nothing to type into and counts as no mask.
    if (parsed.positions.isEmpty()) {
        parsed.qtMask.clear();
    }
    return parsed;
}

QString TMaskEdit::QtInputMask(const QString& classicMask)
{
    const ParsedMask parsed = ParseClassicMask(classicMask);
    // Appending the blank field here would give ";_", which is not empty and so would not switch
    // masking off.
    if (parsed.qtMask.isEmpty()) {
        return QString();
    }
    return parsed.qtMask + QLatin1Char(';') + parsed.blank;
}

TMaskEdit::TMaskEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void TMaskEdit::SetEditMask(const QString& classicMask)
{
    classicMask_ = classicMask;
    mask_ = ParseClassicMask(classicMask);
    setInputMask(QtInputMask(classicMask));
}

QString TMaskEdit::EditMask() const
{
    return classicMask_;
}

QString TMaskEdit::Text() const
{
    const QString display = displayText();
    const qsizetype count = mask_.positions.size();
    // Slots and display can be matched by index only when their lengths agree.
    if (count == 0 || display.size() != count) {
        return text();
    }
    QString result;
    qsizetype i = 0;
    while (i < count) {
        if (mask_.positions.at(i).kind == SlotKind::Literal) {
            if (mask_.keepLiterals) {
                result += display.at(i);
            }
            ++i;
            continue;
        }
        qsizetype end = i;
        QString typed;
        int required = 0;
        while (end < count && mask_.positions.at(end).kind != SlotKind::Literal) {
            // A typed character equal to the blank character cannot be told from an untyped
            // position.
            if (display.at(end) != mask_.blank) {
                typed += display.at(end);
            }
            required += mask_.positions.at(end).required ? 1 : 0;
            ++end;
        }
        const qsizetype width = end - i;
        if (typed.size() >= required) {
            // In "90" with "5" typed, width is 2 and one character is required, so one blank is
            // added: " 5" with '!', "5 " without.
            const QString blanks(width - typed.size(), QLatin1Char(' '));
            result += mask_.leadingBlanks ? blanks + typed : typed + blanks;
        } else {
            result += display.mid(i, width);
        }
        i = end;
    }
    return result;
}

void TMaskEdit::SetText(const QString& text)
{
    if (mask_.positions.isEmpty()) {
        setText(text);
        return;
    }
    // QLineEdit::setText drops a blank at a required position and shifts the
    // rest left, so each accepted character is put into its own position.
    QSignalBlocker blocker(this);
    setText(QString());
    qsizetype k = 0;
    for (qsizetype i = 0; i < mask_.positions.size(); ++i) {
        const Slot& slot = mask_.positions.at(i);
        if (slot.kind == SlotKind::Literal) {
            // With kept literals the text has a character at this place too, which is skipped
            // whatever it is.
            if (mask_.keepLiterals && k < text.size()) {
                ++k;
            }
            continue;
        }
        if (k >= text.size()) {
            break;
        }
        // The character is used up even when refused, so those after it still meet their own
        // positions: " 5" in "90" leaves the first untyped and puts 5 in the second.
        const QChar c = text.at(k++);
        if (c != mask_.blank && Accepts(slot, c)) {
            setCursorPosition(static_cast<int>(i));
            insert(QString(c));
        }
    }
    setCursorPosition(static_cast<int>(mask_.positions.size()));
    // The inserts count as edits, whereas setText leaves the entry unmodified.
    setModified(false);
    blocker.unblock();
    emit textChanged(QLineEdit::text());
}
