// Without a recorder the standard box is a modal critical message box titled
// with the application name; it is answered here as soon as it is open.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include "platform/ErrorBox.h"

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// Polls for the modal box, records it and closes it.
void AnswerBox(SeenBox& seen, int triesLeft)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
        if (triesLeft > 0) {
            QTimer::singleShot(10, [&seen, triesLeft] { AnswerBox(seen, triesLeft - 1); });
        }
        return;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.modal = box->isModal();
    box->accept();
}

TEST(DefaultErrorBoxTest, GuardShowsTheMessageInAModalBox)
{
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    const ErrorReporter previous = InstallErrorReporter(ErrorReporter());
    SeenBox seen;
    QTimer::singleShot(0, [&seen] { AnswerBox(seen, 500); });
    bool after = false;
    RunGuarded([&] {
        throw InOutError("Cannot create file EMEData.Dat: Permission denied");
        after = true;
    });
    InstallErrorReporter(previous);

    EXPECT_FALSE(after);
    EXPECT_EQ(seen.title, QStringLiteral("Quelmar"));
    EXPECT_EQ(seen.text, QStringLiteral("Cannot create file EMEData.Dat: Permission denied"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.modal);
}

} // namespace
