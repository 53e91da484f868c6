#pragma once

#include <QLineEdit>
#include <QList>
#include <QString>

// A masked entry. The mask is given in the classic edit-mask syntax
// "mask;save;blank", e.g. "!90/90/0000;1;_", and translated into a QLineEdit
// input mask:
//   '0' a required digit, '9' an optional digit, '#' an optional digit or
//   sign, 'L'/'l' a required/optional letter, 'A'/'a' a required/optional
//   letter or digit, 'C'/'c' a required/optional character;
//   '/' the date separator, which is '.' here (dates are dd.mm.yyyy whatever
//   the locale), ':' the time separator, '_' a blank, '\x' the literal x,
//   every other character a literal;
//   '>' upper case from here on, '<' lower case, "<>" no case change;
//   '!' optional positions left empty become leading blanks of their field
//   (without it, trailing blanks).
// The save field "1" (the default) keeps the literals in Text(), "0" drops
// them; the blank field is the character shown in untyped positions ('_' by
// default).
//
// Text() is the text as the classic control gives it. A field is a run of
// positions between literals. When at least as many characters are typed in
// a field as it has required positions, the field holds what was typed,
// filled up with blanks for the optional positions left empty (leading with
// '!'): "5" typed into "90" reads " 5". A field with fewer characters than
// required positions keeps them where they stand and the blank character in
// its untyped positions: "5" typed at the end of "00" reads "_5".
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    void SetEditMask(const QString& classicMask);
    QString EditMask() const;

    // The text with literals, untyped positions as the blank character given
    // in the mask ('_'), an optional position left empty as a blank.
    QString Text() const;
    // Puts text into the positions one character each (literals included
    // when the mask keeps them); a blank or a character a position does not
    // take leaves that position untyped.
    void SetText(const QString& text);

    // The QLineEdit input mask for a classic mask (empty for an empty one).
    static QString QtInputMask(const QString& classicMask);

    enum class SlotKind { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, Any };
    struct Slot {
        SlotKind kind = SlotKind::Literal;
        bool required = false;
        QChar literal; ///< the character of a literal position
    };
    struct ParsedMask {
        QList<Slot> positions;
        QString qtMask;            ///< without the blank field
        bool leadingBlanks = false;
        bool keepLiterals = true;
        QChar blank = QLatin1Char('_');
    };
    static ParsedMask ParseClassicMask(const QString& classicMask);

private:
    QString classicMask_;
    ParsedMask mask_;
};
