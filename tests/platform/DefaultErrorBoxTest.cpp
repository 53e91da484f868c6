// Without a recorder the standard box is a modal critical message box titled
// with the application name; each box is answered here as soon as it opens.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "ScopedAppState.h"
#include "platform/ErrorBox.h"

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// Polls for a modal box, records it, runs whileOpen, then closes the box.
// A poller stops without touching seen once *alive is false.
void AnswerNextBox(QList<SeenBox>& seen, std::shared_ptr<bool> alive, std::function<void()> whileOpen,
                   int triesLeft = 500)
{
    QTimer::singleShot(10, [&seen, alive, whileOpen = std::move(whileOpen), triesLeft]() mutable {
        if (!*alive) {
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (triesLeft > 0) {
                AnswerNextBox(seen, alive, std::move(whileOpen), triesLeft - 1);
            }
            return;
        }
        seen.append({box->windowTitle(), box->text(), box->icon(), box->isModal()});
        if (whileOpen) {
            whileOpen();
        }
        box->accept();
    });
}

class DefaultErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setApplicationName(QStringLiteral("Quelmar"));
        saved_.Context().errorReporter = ErrorReporter();
    }

private:
    ScopedAppState saved_;
};

TEST_F(DefaultErrorBoxTest, GuardShowsTheMessageInAModalBox)
{
    QList<SeenBox> seen;
    const auto alive = std::make_shared<bool>(true);
    AnswerNextBox(seen, alive, nullptr);
    RunGuarded([] { throw InOutError("Cannot create file EMEData.Dat: Permission denied"); });

    *alive = false;
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].title, QStringLiteral("Quelmar"));
    EXPECT_EQ(seen[0].text, QStringLiteral("Cannot create file EMEData.Dat: Permission denied"));
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(seen[0].modal);
}

// A timer handler may fail again while the box of its last failure is open.
TEST_F(DefaultErrorBoxTest, RepeatedMessageOpensNoSecondBox)
{
    struct Case {
        const char* name;
        const char* again;
        QStringList shown;
    };
    const Case cases[] = {
        {"same message", "'abc' is not a valid floating point value",
         {QStringLiteral("'abc' is not a valid floating point value")}},
        {"another message", "Floating point division by zero",
         {QStringLiteral("'abc' is not a valid floating point value"), QStringLiteral("Floating point division by zero")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SeenBox> seen;
        const QString again = QString::fromUtf8(c.again);
        const auto alive = std::make_shared<bool>(true);
        AnswerNextBox(seen, alive, [&seen, &again, alive] {
            AnswerNextBox(seen, alive, nullptr);
            ReportError(again);
        });
        ReportError(QStringLiteral("'abc' is not a valid floating point value"));
        *alive = false;
        QStringList shown;
        for (const SeenBox& box : seen) {
            shown.append(box.text);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
