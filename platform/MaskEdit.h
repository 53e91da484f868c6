#pragma once

#include <QLineEdit>
#include <QString>

// A masked entry. The mask is given in the classic edit-mask syntax
// "!90/90/0000;1;_": '0' a required digit, '9' an optional digit, '/' the
// date separator ('.' here), ':' the time separator, other characters
// literals; ";1" keeps the literals in the text, ";_" shows untyped positions
// as '_'. It is translated into a QLineEdit input mask.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    void SetEditMask(const QString& classicMask);
    QString EditMask() const;

    // The text with literals, untyped positions as the blank character given
    // in the mask ('_'), an optional position left empty as a blank.
    QString Text() const;
    void SetText(const QString& text);

private:
    QString classicMask_;
};
